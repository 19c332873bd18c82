// The decimal digits the number routines write, for 32- and 64-bit values.
#pragma once

#include <cstdint>

#include <console80/console.h>

namespace console80::internal {

// Writes the decimal digits of magnitude right to left ending at end; returns
// the first digit's position. Each source has its own copy (internal linkage):
// the archive defines no global name beyond the header's and console80::'s.
namespace {
template <typename Unsigned>
char* FormatDecimal(Unsigned magnitude, char* end) {
    char* digit = end;
    do {
        *--digit = HexDigitChar(static_cast<std::uint32_t>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    return digit;
}
}  // namespace

}  // namespace console80::internal
