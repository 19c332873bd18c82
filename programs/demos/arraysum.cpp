// The sum of seven 16-bit words in a loop counted down in ECX.
#include <array>

#include <console80/console.h>
#include "cpu_state.h"

namespace {

constexpr std::uint32_t word_array = data_base + 0;

// 1, 1, 2, 3, 5, 8, 13, low byte first.
std::array<std::uint8_t, 14> data{
    0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x05, 0x00, 0x08, 0x00, 0x0D, 0x00,
};

}  // namespace

int main() {
    CpuState cpu{start_state, data};

    cpu.Mov(EDI, word_array);
    cpu.Mov(ECX, 7);
    cpu.Mov(EAX, 0);
    do {
        cpu.Add(EAX, cpu.Read16(cpu.EDI));  // the word, widened with zeros
        cpu.Add(EDI, 2);
    } while (cpu.Loop());
    ShowRegisters(cpu.Snapshot(arraysum_dump_1));

    return 0;
}
