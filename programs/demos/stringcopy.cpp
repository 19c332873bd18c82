// A text and its NUL copied byte by byte, then the copy shown without the NUL.
#include <console80/console.h>
#include "cpu_state.h"

namespace {

constexpr std::uint32_t source_text = data_base + 0;
constexpr std::uint32_t target_text = data_base + 26;

// The 25 characters and the NUL, then 26 bytes of room for the copy.
std::uint8_t data[52] = "This is the source string";

}  // namespace

int main() {
    CpuState cpu{start_state, data};

    cpu.Mov(ESI, 0);
    cpu.Mov(ECX, 26);
    do {
        cpu.Mov(AL, BytePtr(source_text + cpu.ESI));
        cpu.Mov(BytePtr(target_text + cpu.ESI), AL);
        cpu.Inc(ESI);
    } while (cpu.Loop());
    cpu.Mov(ESI, target_text);
    cpu.Mov(EBX, 1);
    cpu.Mov(ECX, 25);
    ShowMemory(cpu.ESI, cpu.ECX, cpu.EBX, cpu.BytesAt(cpu.ESI));

    return 0;
}
