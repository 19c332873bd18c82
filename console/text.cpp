// Text utilities on NUL-terminated 8-bit texts; none checks a target's size.
#include <cstdint>

#include <console80/console.h>

// Finds the end of each text by its NUL, so every text passed in must have one. Copying measures
// its source first; trimming and upper-casing change the text in place.
std::uint32_t TextLength(const char* text) {
    std::uint32_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

void TextCopy(const char* source, char* target) {
    // One more than the length, so that the NUL is copied too.
    const std::uint32_t count = TextLength(source) + 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        target[i] = source[i];
    }
}

int TextCompare(const char* first, const char* second) {
    for (std::uint32_t i = 0;; ++i) {
        // Unsigned, so that 0xE9 sorts after 'z' even where char is signed.
        const auto a = static_cast<unsigned char>(first[i]);
        const auto b = static_cast<unsigned char>(second[i]);
        if (a != b) {
            return a < b ? -1 : 1;
        }
        if (a == 0) {
            return 0;
        }
    }
}

void TextTrimTail(char* text, char ch) {
    std::uint32_t length = TextLength(text);
    if (length == 0) {
        return;
    }
    while (length > 0 && text[length - 1] == ch) {
        --length;
    }
    text[length] = '\0';
}

void TextToUpper(char* text) {
    for (; *text != '\0'; ++text) {
        // Bytes outside a to z stay as they are.
        if (*text >= 'a' && *text <= 'z') {
            *text = static_cast<char>(*text & ~0x20);
        }
    }
}
