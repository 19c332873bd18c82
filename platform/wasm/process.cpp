// Only the WASI process operations live here: the pause and the exit. The
// command line has a file of its own, so that a program that never reads it
// does not carry it.

#include <cstdlib>
#include <ctime>

#include "platform/terminal/internal.h"

namespace console80::platform {

// WASI runtimes differ on waits to a moment of the clock (Node's takes the
// moment for a length of time), so the pause waits lengths of time, each the
// rest to its deadline on the monotonic clock, until the deadline has passed.
void Sleep(DWORD milliseconds) {
    terminal::SettleCursor();
    terminal::FlushOutput();
    const timespec deadline = terminal::DeadlineAfter(milliseconds);
    for (int left = terminal::MillisecondsUntil(deadline); left > 0;
         left = terminal::MillisecondsUntil(deadline)) {
        const timespec rest{left / 1000, static_cast<long>(left % 1000) * 1000000L};
        ::nanosleep(&rest, nullptr);
    }
}

void ExitProcess(unsigned exit_code) {
    terminal::FinishOutput();
    std::exit(static_cast<int>(exit_code));
}

}  // namespace console80::platform
