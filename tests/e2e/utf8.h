// The UTF-8 bytes of one code point, as a terminal emulator's cell holds it.
#pragma once

#include <cstdint>
#include <string>

namespace e2e {

// Picks the length from the code's size, then puts the top bits in the lead byte and six in each
// byte after it; 0 gives one NUL byte, not an empty string.
inline std::string Utf8(std::uint32_t code) {
    std::string bytes;
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += static_cast<char>(0xC0 | (code >> 6));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // 0x20AC splits into 2, 2 and 0x2C, giving E2 82 AC.
        bytes += static_cast<char>(0xE0 | (code >> 12));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        // Needs no mask up to 0x10FFFF: the shift leaves at most 4, so the lead is at most 0xF4.
        bytes += static_cast<char>(0xF0 | (code >> 18));
        bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
    return bytes;
}

}  // namespace e2e
