// The dumps of the caller's own stack: the assembly entries
// (caller_registers_i386.S, caller_registers_x86_64.S) keep every register and
// hand these routines the caller's stack pointer as it was before its call and
// the count of slots to show.
#include <cstdint>
#include <cstring>

#include <console80/console.h>

namespace console80 {

void ShowSavedStack(const void* stack, std::uint32_t count);
void ShowSavedStack64(const void* stack, std::uint32_t count);

}  // namespace console80

namespace {

// At least four hexadecimal digits, more for an offset of 64 KiB or more.
void PutOffset(const char* label, std::uint64_t offset) {
    static char text[6 + 16 + 1];
    std::size_t length = std::strlen(label);
    std::memcpy(text, label, length);
    int digits = 4;
    while (digits < 16 && (offset >> (4 * digits)) != 0) {
        ++digits;
    }
    for (int i = digits - 1; i >= 0; --i) {
        text[length++] = HexDigitChar(static_cast<std::uint32_t>((offset >> (4 * i)) & 0xF));
    }
    text[length++] = '=';
    text[length] = '\0';
    PutText(text);
}

void PutHex64Of(std::uint64_t value) {
    PutHex32(static_cast<std::uint32_t>(value >> 32));
    PutHex32(static_cast<std::uint32_t>(value));
}

}  // namespace

// On x86-64 the 32-bit dump shows the low halves of the addresses, as the
// 32-bit register dump shows ESP.
void console80::ShowSavedStack(const void* stack, std::uint32_t count) {
    const auto* slots = static_cast<const unsigned char*>(stack);
    const auto start = reinterpret_cast<std::uintptr_t>(stack);
    PutText("\r\n");
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t value;
        std::memcpy(&value, slots + 4 * std::uintptr_t{i}, sizeof value);
        PutText("  ");
        PutHex32(static_cast<std::uint32_t>(start + 4 * std::uintptr_t{i}));
        PutOffset("  ESP+", 4 * std::uint64_t{i});
        PutHex32(value);
        PutText("\r\n");
    }
    PutText("\r\n");
}

void console80::ShowSavedStack64(const void* stack, std::uint32_t count) {
    const auto* slots = static_cast<const unsigned char*>(stack);
    const auto start = reinterpret_cast<std::uintptr_t>(stack);
    PutText("\r\n");
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t value;
        std::memcpy(&value, slots + 8 * std::uintptr_t{i}, sizeof value);
        PutText("  ");
        PutHex64Of(static_cast<std::uint64_t>(start + 8 * std::uintptr_t{i}));
        PutOffset("  RSP+", 8 * std::uint64_t{i});
        PutHex64Of(value);
        PutText("\r\n");
    }
    PutText("\r\n");
}
