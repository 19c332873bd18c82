// EAX = -val2 + (7 - val3 - val1) over three stored signed 32-bit integers.
#include <array>

#include <console80/console.h>
#include "cpu_state.h"

namespace {

constexpr std::uint32_t val1 = data_base + 0;
constexpr std::uint32_t val2 = data_base + 4;
constexpr std::uint32_t val3 = data_base + 8;

// 8, -15 and 20, least significant byte first.
std::array<std::uint8_t, 12> data{
    0x08, 0x00, 0x00, 0x00,  // val1
    0xF1, 0xFF, 0xFF, 0xFF,  // val2
    0x14, 0x00, 0x00, 0x00,  // val3
};

}  // namespace

int main() {
    CpuState cpu{start_state, data};

    cpu.Mov(EAX, DwordPtr(val2));
    cpu.Neg(EAX);
    cpu.Mov(EBX, 7);
    cpu.Sub(EBX, DwordPtr(val3));
    cpu.Sub(EBX, DwordPtr(val1));
    cpu.Add(EAX, EBX);
    ShowRegisters(cpu.Snapshot(expression_dump_1));

    return 0;
}
