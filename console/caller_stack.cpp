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

// A slot's value, and its address, in as many digits as the slot has.
void PutSlot(std::uint32_t value) { PutHex32(value); }

void PutSlot(std::uint64_t value) {
    PutHex32(static_cast<std::uint32_t>(value >> 32));
    PutHex32(static_cast<std::uint32_t>(value));
}

// A line a slot: its address, its offset from the caller's stack pointer, and
// its value. The slots lie where the caller's stack pointer put them, at any
// alignment: each is read byte by byte.
template <typename Slot>
void ShowSlots(const void* stack, std::uint32_t count, const char* offset_label) {
    const auto* slots = static_cast<const unsigned char*>(stack);
    const auto start = reinterpret_cast<std::uintptr_t>(stack);
    PutText("\r\n");
    for (std::uint32_t i = 0; i < count; ++i) {
        Slot value;
        std::memcpy(&value, slots + sizeof(Slot) * std::uintptr_t{i}, sizeof value);
        PutText("  ");
        PutSlot(static_cast<Slot>(start + sizeof(Slot) * std::uintptr_t{i}));
        PutOffset(offset_label, sizeof(Slot) * std::uint64_t{i});
        PutSlot(value);
        PutText("\r\n");
    }
    PutText("\r\n");
}

}  // namespace

// On x86-64 the 32-bit dump shows the low halves of the addresses, as the
// 32-bit register dump shows ESP.
void console80::ShowSavedStack(const void* stack, std::uint32_t count) {
    ShowSlots<std::uint32_t>(stack, count, "  ESP+");
}

void console80::ShowSavedStack64(const void* stack, std::uint32_t count) {
    ShowSlots<std::uint64_t>(stack, count, "  RSP+");
}
