// 32-bit loads from byte offsets 1, 2 and 3 inside two arrays of 16-bit words:
// the bytes come as they lie in memory, straddling the words.
#include <array>

#include <console80/console.h>
#include "cpu_state.h"

namespace {

constexpr std::uint32_t array1 = data_base + 0;
constexpr std::uint32_t array2 = data_base + 8;

// 0x1000, 0x2000, 0x3000, 0x4000, then -1, -2, -3, -4, low byte first.
std::array<std::uint8_t, 16> data{
    0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40,  // array1
    0xFF, 0xFF, 0xFE, 0xFF, 0xFD, 0xFF, 0xFC, 0xFF,  // array2
};

}  // namespace

int main() {
    CpuState cpu{start_state, data};

    cpu.Mov(ESI, array1);
    cpu.Mov(EDI, array2);
    cpu.Mov(EAX, ESI);
    cpu.Mov(EBX, DwordPtr(cpu.ESI + 1));
    cpu.Mov(ECX, DwordPtr(cpu.ESI + 2));
    cpu.Mov(EDX, DwordPtr(cpu.ESI + 3));
    ShowRegisters(cpu.Snapshot(offsetloads_dump_1));
    cpu.Mov(EAX, EDI);
    cpu.Mov(EBX, DwordPtr(cpu.EDI + 1));
    cpu.Mov(ECX, DwordPtr(cpu.EDI + 2));
    cpu.Mov(EDX, DwordPtr(cpu.EDI + 3));
    ShowRegisters(cpu.Snapshot(offsetloads_dump_2));

    return 0;
}
