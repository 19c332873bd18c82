// Integer input: a signed decimal with its two error messages, and a
// hexadecimal value that every line yields.
#include "console/internal.h"

namespace {

char signed_line_buffer[80 + 1];
char hex_line_buffer[128 + 1];

constexpr char invalid_message[] = " <invalid integer>";
constexpr char overflow_message[] = " <32-bit integer overflow>";

constexpr std::uint8_t no_digit = 0xFF;

// Indexed by character code minus '0', for '0' to 'F'; the codes between '9'
// and 'A' are no digits.
// clang-format off
constexpr std::uint8_t hex_digit_value[23] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9,                                          // '0' to '9'
    no_digit, no_digit, no_digit, no_digit, no_digit, no_digit, no_digit,  // ':' to '@'
    10, 11, 12, 13, 14, 15,                                                // 'A' to 'F'
};
// clang-format on

SignedInput Reject(const char* message) {
    PutText(message);
    PutNewline();
    return {0, false};
}

const char* SkipBlanks(const char* text) {
    while (*text == ' ') {
        ++text;
    }
    return text;
}

// Characters outside the table weigh as much as its gaps, so every line still
// yields a value and nothing is read outside the table.
constexpr std::uint8_t HexDigitValue(unsigned char character) {
    const unsigned code = character > 'F' ? character & ~0x20u : character;
    const unsigned index = code - '0';
    return index < sizeof hex_digit_value ? hex_digit_value[index] : no_digit;
}

}  // namespace

SignedInput ReadSigned() {
    if (ReadString(signed_line_buffer, 80) == 0) {
        return {0, true};
    }
    // A line of nothing but blanks ends here and reads as 0, like an empty one.
    const char* next = SkipBlanks(signed_line_buffer);
    bool negative = false;
    if (*next == '-') {
        negative = true;
        ++next;
    } else if (*next == '+') {
        ++next;
        if (!IsDecimalDigit(*next)) {
            return Reject(invalid_message);
        }
    }
    // The magnitude of -2147483648 is one more than the largest positive value.
    const std::uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    std::uint32_t magnitude = 0;
    for (; IsDecimalDigit(*next); ++next) {
        const auto digit = static_cast<std::uint32_t>(*next - '0');
        if (magnitude > (limit - digit) / 10) {
            return Reject(overflow_message);
        }
        magnitude = magnitude * 10 + digit;
    }
    const std::uint32_t bits = negative ? 0u - magnitude : magnitude;
    return {static_cast<std::int32_t>(bits), true};
}

std::uint32_t ReadHex32() {
    const std::uint32_t length = ReadString(hex_line_buffer, 128);
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        value = value * 16 + HexDigitValue(static_cast<unsigned char>(hex_line_buffer[i]));
    }
    return value;
}
