// The number routines that come in 32- and 64-bit widths, written once: each
// public routine is one instance, which formats into a static buffer of its
// own and writes it with one PutText.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include <console80/console.h>
#include "console/internal.h"

namespace console80::internal {

// Each source has its own copy (internal linkage): the archive defines no
// global name beyond the header's and console80::'s, and each routine's
// buffer is its own.
namespace {

// The decimal digits of the largest magnitude of Integer: 10 for 32 bits
// (4294967295, and 2147483648 for a signed value), 20 and 19 for 64.
template <typename Integer>
constexpr std::size_t kDecimalDigits = std::numeric_limits<Integer>::digits10 + 1;

// Writes the decimal digits of magnitude right to left ending at end; returns
// the first digit's position.
template <typename Unsigned>
char* FormatDecimal(Unsigned magnitude, char* end) {
    char* digit = end;
    do {
        *--digit = HexDigitChar(static_cast<std::uint32_t>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    return digit;
}

template <typename Unsigned>
void PutUnsignedDecimal(Unsigned value) {
    EnsureConsole();
    constexpr std::size_t digits = kDecimalDigits<Unsigned>;
    static char text[digits + 1];
    text[digits] = '\0';
    PutText(FormatDecimal(value, text + digits));
}

// The sign, '+' or '-', and the decimal digits.
template <typename Signed>
void PutSignedDecimal(Signed value) {
    EnsureConsole();
    constexpr std::size_t length = 1 + kDecimalDigits<Signed>;
    static char text[length + 1];
    text[length] = '\0';
    const bool negative = value < 0;
    // Negating in unsigned arithmetic reads the most negative value's
    // magnitude (2147483648, 9223372036854775808) too.
    auto magnitude = static_cast<std::make_unsigned_t<Signed>>(value);
    if (negative) {
        magnitude = 0u - magnitude;
    }
    char* first = FormatDecimal(magnitude, text + length);
    *--first = negative ? '-' : '+';
    PutText(first);
}

// Two digits for each byte of the width, leading zeros too.
template <typename Unsigned>
void PutHexDigits(Unsigned value) {
    EnsureConsole();
    constexpr std::size_t digits = 2 * sizeof(Unsigned);
    static char text[digits + 1];
    for (int i = static_cast<int>(digits) - 1; i >= 0; --i) {
        text[i] = HexDigitChar(static_cast<std::uint32_t>(value % 16));
        value /= 16;
    }
    text[digits] = '\0';
    PutText(text);
}

}  // namespace

}  // namespace console80::internal
