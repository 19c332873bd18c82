// The x87's 80-bit extended numbers as the float registers' dump shows them.
#pragma once

#include <cstdint>

namespace console80::internal {

// The 27 characters of an 80-bit number (its 10 bytes, little-endian) and
// a NUL: a sign, 19 significant decimal digits rounded to nearest (ties to
// even), the exponent of ten with its sign and four digits
// ("+1.000000000000000000E+0000"); "+infinity", "-QNaN", "+SNaN" or
// "unsupported" (an unnormal, or a pseudo-infinity or pseudo-NaN), padded
// with blanks to 27.
constexpr int extended_text_length = 27;
void FormatExtended(const unsigned char bytes[10], char text[extended_text_length + 1]);

}  // namespace console80::internal
