// The memory dump: a header, a rule, and the units of a stretch of memory in
// hexadecimal, multi-byte units read least significant byte first.
#include <cstddef>
#include <cstdint>

#include <console80/console.h>

namespace {

constexpr std::uint32_t bytes_per_line = 16;

void PutHeader(std::uint32_t address) {
    PutText("\r\nDump of offset ");
    PutHex32(address);
    PutText("\r\n");
    PutText("-------------------------------\r\n");
}

void PutDwords(const std::uint8_t* bytes, std::uint32_t count) {
    for (std::uint32_t unit = 0; unit < count; ++unit) {
        const std::uint8_t* at = bytes + std::size_t{unit} * 4;
        PutHex32(std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
                 std::uint32_t{at[3]} << 24);
        PutText("  ");
    }
}

void PutWords(const std::uint8_t* bytes, std::uint32_t count) {
    for (std::uint32_t unit = 0; unit < count; ++unit) {
        const std::uint8_t* at = bytes + std::size_t{unit} * 2;
        PutHex8(at[1]);
        PutHex8(at[0]);
        PutText(" ");
    }
}

void PutBytes(const std::uint8_t* bytes, std::uint32_t count) {
    // A 16-bit count, as on the machine; 65536 being a multiple of 16, its
    // wrap moves no line break.
    std::uint16_t shown = 0;
    for (std::uint32_t unit = 0; unit < count; ++unit) {
        PutHex8(bytes[unit]);
        PutText(" ");
        ++shown;
        if (shown % bytes_per_line == 0) {
            PutText("\r\n");
        }
    }
}

}  // namespace

void ShowMemory(std::uint32_t address, std::uint32_t count, std::uint32_t unit_size,
                const void* bytes) {
    PutHeader(address);
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    if (unit_size == 4) {
        PutDwords(first, count);
    } else if (unit_size == 2) {
        PutWords(first, count);
    } else {
        PutBytes(first, count);
    }
    PutText("\r\n");
}

void ShowMemoryAt(const void* memory, std::uint32_t count, std::uint32_t unit_size) {
    // Wider addresses keep their low 32 bits: the offset within a 4 GiB window
    // is what the eight-digit header can show.
    const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(memory));
    ShowMemory(address, count, unit_size, memory);
}
