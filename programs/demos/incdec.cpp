// A 16-bit increment and decrement, which leave the carry as it was.
#include <console80/console.h>
#include "cpu_state.h"

int main() {
    CpuState cpu{carry_start_state};

    cpu.Mov(AX, 0x1000);
    cpu.Inc(AX);
    ShowRegisters(cpu.Snapshot(incdec_dump_1));
    cpu.Dec(AX);
    ShowRegisters(cpu.Snapshot(incdec_dump_2));

    return 0;
}
