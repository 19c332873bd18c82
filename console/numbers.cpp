// Number output: each routine formats into its own static buffer and writes it
// with one PutText.
#include "console/number_output.h"

void PutUnsigned(std::uint32_t value) { console80::internal::PutUnsignedDecimal(value); }

void PutSigned(std::int32_t value) { console80::internal::PutSignedDecimal(value); }

void PutHex32(std::uint32_t value) { console80::internal::PutHexDigits(value); }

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
