// Only the POSIX process operations live here: the pause and the exit. The
// command line has a file of its own, so that a program that never reads it
// does not carry it.

#include <cstdlib>
#include <ctime>

#include "platform/posix/internal.h"

namespace platform {

void Sleep(DWORD milliseconds) {
    posix::SettleCursor();
    posix::FlushOutput();
    timespec remaining{static_cast<time_t>(milliseconds / 1000),
                       static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted sleep goes on for the time that is left.
    while (::nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
    }
}

void ExitProcess(unsigned exit_code) {
    posix::FinishOutput();
    std::exit(static_cast<int>(exit_code));
}

}  // namespace platform
