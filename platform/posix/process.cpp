// Only the POSIX process operations live here: the pause and the exit. The
// command line has a file of its own, so that a program that never reads it
// does not carry it.

#include <cstdlib>
#include <ctime>

#include "platform/posix/internal.h"

namespace console80::platform {

void Sleep(DWORD milliseconds) {
    posix::SettleCursor();
    posix::FlushOutput();
    // An interrupted sleep goes on to the same deadline.
    const timespec deadline = posix::DeadlineAfter(milliseconds);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void ExitProcess(unsigned exit_code) {
    posix::FinishOutput();
    std::exit(static_cast<int>(exit_code));
}

}  // namespace console80::platform
