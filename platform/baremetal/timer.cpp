// Only the timer lives here: channel 0 of the programmable interval timer
// interrupting about a thousand times a second, the milliseconds counted from
// its ticks, and waits to a moment of that count.

#include <cstdint>

#include "platform/baremetal/internal.h"

namespace console80::platform::baremetal {
namespace {

// The timer's input clock, and the divisor nearest a tick of 1 ms. A tick is
// 1193 / 1193182 s, a little under 1 ms: the count of milliseconds is made of
// the ticks by that ratio, so that it keeps the timer's own time.
constexpr std::uint32_t timer_hz = 1193182;
constexpr std::uint16_t divisor = 1193;
constexpr std::uint16_t channel_0 = 0x40;
constexpr std::uint16_t mode_register = 0x43;

volatile std::uint64_t ticks = 0;

}  // namespace

void StartTimer() {
    OutByte(mode_register, 0x34);  // channel 0, low then high byte, rate generator
    OutByte(channel_0, divisor & 0xFFu);
    OutByte(channel_0, divisor >> 8);
}

void TimerInterrupt() { ticks = ticks + 1; }

std::uint64_t Milliseconds() {
    std::uint64_t now = 0;
    {
        const InterruptsHeld held;
        now = ticks;
    }
    return now * divisor * 1000u / timer_hz;
}

void WaitUntil(std::uint64_t deadline, bool (*stop)()) {
    for (;;) {
        DisableInterrupts();
        if ((stop != nullptr && stop()) || Milliseconds() >= deadline) {
            EnableInterrupts();
            return;
        }
        AwaitInterrupt();
    }
}

}  // namespace console80::platform::baremetal
