// Integer input: a signed decimal with its two error messages, and a
// hexadecimal value that every line yields.
#include "console/internal.h"
#include "console/signed_text.h"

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

// Characters outside the table weigh as much as its gaps, so every line still
// yields a value and nothing is read outside the table.
constexpr std::uint8_t HexDigitValue(unsigned char character) {
    const unsigned code = character > 'F' ? character & ~0x20u : character;
    const unsigned index = code - '0';
    return index < sizeof hex_digit_value ? hex_digit_value[index] : no_digit;
}

}  // namespace

SignedInput ReadSigned() {
    using console80::internal::SignedText;
    if (ReadString(signed_line_buffer, 80) == 0) {
        return {0, true};
    }
    // A line of nothing but blanks reads as 0, like an empty one.
    const auto parsed = console80::internal::ParseSigned<std::uint32_t>(signed_line_buffer);
    if (parsed.outcome == SignedText::invalid) {
        return Reject(invalid_message);
    }
    if (parsed.outcome == SignedText::overflow) {
        return Reject(overflow_message);
    }
    return {static_cast<std::int32_t>(parsed.bits), true};
}

std::uint32_t ReadHex32() {
    const std::uint32_t length = ReadString(hex_line_buffer, 128);
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        value = value * 16 + HexDigitValue(static_cast<unsigned char>(hex_line_buffer[i]));
    }
    return value;
}
