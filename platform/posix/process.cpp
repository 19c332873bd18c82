// Only the POSIX process operations live here: the pause and the exit. The
// command line has a file of its own, so that a program that never reads it
// does not carry it.

#include <cstdlib>
#include <ctime>

#include "platform/terminal/internal.h"

namespace console80::platform {

void Sleep(DWORD milliseconds) {
    terminal::SettleCursor();
    terminal::FlushOutput();
    // An interrupted sleep goes on to the same deadline.
    const timespec deadline = terminal::DeadlineAfter(milliseconds);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void ExitProcess(unsigned exit_code) {
    terminal::FinishOutput();
    std::exit(static_cast<int>(exit_code));
}

}  // namespace console80::platform
