// 64-bit numbers out: each routine formats into its own static buffer and
// writes it with one PutText, as the 32-bit ones do.
#include "console/decimal_text.h"
#include "console/internal.h"

using console80::internal::EnsureConsole;
using console80::internal::FormatDecimal;

void PutUnsigned64(std::uint64_t value) {
    EnsureConsole();
    static char text[20 + 1];
    text[20] = '\0';
    PutText(FormatDecimal(value, text + 20));
}

void PutSigned64(std::int64_t value) {
    EnsureConsole();
    static char text[1 + 19 + 1];
    text[20] = '\0';
    const bool negative = value < 0;
    // Negating in unsigned arithmetic reads the most negative value's
    // magnitude, 9223372036854775808, too.
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if (negative) {
        magnitude = 0u - magnitude;
    }
    char* first = FormatDecimal(magnitude, text + 20);
    *--first = negative ? '-' : '+';
    PutText(first);
}

void PutHex64(std::uint64_t value) {
    EnsureConsole();
    static char text[16 + 1];
    for (int i = 15; i >= 0; --i) {
        text[i] = HexDigitChar(static_cast<std::uint32_t>(value % 16));
        value /= 16;
    }
    text[16] = '\0';
    PutText(text);
}
