// Number output: each routine formats into its own static buffer and writes it
// with one PutText.
#include "console/decimal_text.h"
#include "console/internal.h"

using console80::internal::EnsureConsole;
using console80::internal::FormatDecimal;

void PutUnsigned(std::uint32_t value) {
    EnsureConsole();
    static char text[10 + 1];
    text[10] = '\0';
    PutText(FormatDecimal(value, text + 10));
}

void PutSigned(std::int32_t value) {
    EnsureConsole();
    static char text[11 + 1];
    text[11] = '\0';
    const bool negative = value < 0;
    // Negating in unsigned arithmetic reads -2147483648 as 2147483648.
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (negative) {
        magnitude = 0u - magnitude;
    }
    char* first = FormatDecimal(magnitude, text + 11);
    *--first = negative ? '-' : '+';
    PutText(first);
}

void PutHex32(std::uint32_t value) {
    EnsureConsole();
    static char text[8 + 1];
    for (int i = 7; i >= 0; --i) {
        text[i] = HexDigitChar(value % 16);
        value /= 16;
    }
    text[8] = '\0';
    PutText(text);
}

void PutHex8(std::uint32_t value) {
    static char text[2 + 1];
    text[0] = HexDigitChar((value >> 4) & 0xFu);
    text[1] = HexDigitChar(value & 0xFu);
    text[2] = '\0';
    PutText(text);
}

void PutBinary32(std::uint32_t value) {
    static char text[40 + 1];
    char* out = text;
    for (int bit = 31; bit >= 0; --bit) {
        *out++ = ((value >> bit) & 1u) != 0 ? '1' : '0';
        if (bit % 4 == 0) {
            *out++ = ' ';
        }
    }
    *out = '\0';
    PutText(text);
}
