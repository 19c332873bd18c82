// A signed 64-bit decimal in: ReadSigned's rules and messages, with 64 bits.
#include "console/internal.h"
#include "console/signed_text.h"

namespace {

// Holds the 80 characters ReadString may store plus its NUL; each call overwrites the last line.
char signed64_line_buffer[80 + 1];

constexpr char invalid_message[] = " <invalid integer>";
constexpr char overflow_message[] = " <64-bit integer overflow>";

// Only the false flag tells this 0 from a typed one.
SignedInput64 Reject(const char* message) {
    PutText(message);
    PutNewline();
    return {0, false};
}

}  // namespace

SignedInput64 ReadSigned64() {
    using console80::internal::SignedText;
    // End of input also gives 0 here, so it reads as a valid 0.
    if (ReadString(signed64_line_buffer, 80) == 0) {
        return {0, true};
    }
    const auto parsed = console80::internal::ParseSigned<std::uint64_t>(signed64_line_buffer);
    if (parsed.outcome == SignedText::invalid) {
        return Reject(invalid_message);
    }
    if (parsed.outcome == SignedText::overflow) {
        return Reject(overflow_message);
    }
    // The cast keeps the bit pattern: 0xFFFFFFFFFFFFFFFF becomes -1.
    return {static_cast<std::int64_t>(parsed.bits), true};
}
