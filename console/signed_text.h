// A signed decimal as ReadSigned and ReadSigned64 read it, for a magnitude of
// 32 or 64 bits.
#pragma once

#include <cstdint>

#include <console80/console.h>

namespace console80::internal {

enum class SignedText { valid, invalid, overflow };

template <typename Bits>
struct ParsedSigned {
    SignedText outcome;
    Bits bits;  // the value's two's complement, 0 unless valid
};

// Blanks (not tabs) skipped, then '-', or '+' with a digit after it, then the
// digits up to the first other character; a text with no digits is 0.
// Bits is the unsigned type of the value's width.
template <typename Bits>
ParsedSigned<Bits> ParseSigned(const char* next) {
    while (*next == ' ') {
        ++next;
    }
    bool negative = false;
    if (*next == '-') {
        negative = true;
        ++next;
    } else if (*next == '+') {
        ++next;
        if (!IsDecimalDigit(*next)) {
            return {SignedText::invalid, 0};
        }
    }
    // The magnitude of the most negative value is one more than the largest
    // positive one.
    constexpr Bits largest = static_cast<Bits>(~Bits{0}) >> 1;
    const Bits limit = negative ? static_cast<Bits>(largest + 1) : largest;
    Bits magnitude = 0;
    for (; IsDecimalDigit(*next); ++next) {
        const auto digit = static_cast<Bits>(*next - '0');
        if (magnitude > (limit - digit) / 10) {
            return {SignedText::overflow, 0};
        }
        magnitude = static_cast<Bits>(magnitude * 10 + digit);
    }
    return {SignedText::valid, negative ? static_cast<Bits>(Bits{0} - magnitude) : magnitude};
}

}  // namespace console80::internal
