// Only the interrupt set-up lives here: the interrupt descriptor table, the
// two interrupt controllers moved past the processor's exceptions, and what
// an interrupt or an exception runs. The segments are boot.S's.

#include <cstdint>

#include "platform/baremetal/internal.h"

extern "C" {
void console80_irq_entry_0();
void console80_irq_entry_1();
extern void (*const console80_fault_entries[20])();
void console80_bare_interrupt(std::uint32_t request);
[[noreturn]] void console80_bare_fault(const std::uint32_t* frame);
}

namespace console80::platform::baremetal {
namespace {

constexpr std::uint16_t kernel_code = 0x08;
// Present, ring 0, a 32-bit interrupt gate: interrupts are off in the handler.
constexpr std::uint8_t interrupt_gate = 0x8E;

struct [[gnu::packed]] Gate {
    std::uint16_t offset_low;
    std::uint16_t selector;
    std::uint8_t zero;
    std::uint8_t type;
    std::uint16_t offset_high;
};
struct [[gnu::packed]] TablePointer {
    std::uint16_t limit;
    std::uint32_t base;
};

Gate gates[256];

// The interrupt requests 0 to 15 come as vectors 32 to 47, past the
// exceptions.
constexpr std::uint8_t first_request_vector = 32;
constexpr std::uint16_t master_command = 0x20, master_data = 0x21;
constexpr std::uint16_t slave_command = 0xA0, slave_data = 0xA1;

void SetGate(unsigned vector, void (*entry)()) {
    const auto address = reinterpret_cast<std::uint32_t>(entry);
    gates[vector] = Gate{static_cast<std::uint16_t>(address & 0xFFFFu), kernel_code, 0,
                         interrupt_gate, static_cast<std::uint16_t>(address >> 16)};
}

// The controllers' initialisation words in order: edge-triggered, cascaded,
// 8086 mode; only the timer (0) and the keyboard (1) unmasked.
void MoveInterruptControllers() {
    OutByte(master_command, 0x11);
    OutByte(slave_command, 0x11);
    OutByte(master_data, first_request_vector);
    OutByte(slave_data, first_request_vector + 8);
    OutByte(master_data, 0x04);
    OutByte(slave_data, 0x02);
    OutByte(master_data, 0x01);
    OutByte(slave_data, 0x01);
    OutByte(master_data, 0xFC);
    OutByte(slave_data, 0xFF);
}

}  // namespace

void SetUpInterrupts() {
    for (unsigned vector = 0; vector < 20; ++vector) {
        SetGate(vector, console80_fault_entries[vector]);
    }
    SetGate(first_request_vector, console80_irq_entry_0);
    SetGate(first_request_vector + 1, console80_irq_entry_1);
    const TablePointer table{sizeof gates - 1, reinterpret_cast<std::uint32_t>(gates)};
    asm volatile("lidt %0" : : "m"(table));
    MoveInterruptControllers();
}

}  // namespace console80::platform::baremetal

extern "C" void console80_bare_interrupt(std::uint32_t request) {
    using namespace console80::platform::baremetal;
    if (request == 0) {
        TimerInterrupt();
    } else {
        KeyboardInterrupt();
    }
    OutByte(master_command, 0x20);  // end of interrupt
}

// The frame: the exception's number, its error code (0 where it has none),
// then the EIP, CS and EFLAGS the processor pushed.
extern "C" void console80_bare_fault(const std::uint32_t* frame) {
    using namespace console80::platform::baremetal;
    ReportFault(frame[0], frame[2]);
    HaltForever();
}
