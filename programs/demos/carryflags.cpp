// An 8-bit addition that carries out of AL and a subtraction that borrows.
#include <console80/console.h>
#include "cpu_state.h"

int main() {
    CpuState cpu{start_state};

    cpu.Mov(AL, 0xFF);
    ShowRegisters(cpu.Snapshot(carryflags_dump_1));
    cpu.Add(AL, 0x01);
    ShowRegisters(cpu.Snapshot(carryflags_dump_2));
    cpu.Sub(AL, 0xFF);
    ShowRegisters(cpu.Snapshot(carryflags_dump_3));

    return 0;
}
