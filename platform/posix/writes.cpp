// Only the write(2) calls that empty the output buffer live here: every byte
// written, and a refused write without effect.

#include <csignal>

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/terminal/internal.h"

namespace console80::platform::terminal {
namespace {

// Writes every byte, continuing after partial writes. A write that fails for
// good (closed descriptor, full disk, reader gone) drops the rest silently.
void WriteEvery(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t done = RetryOnInterrupt([&] { return ::write(fd, bytes, count); });
        if (done < 0 && errno == EAGAIN) {
            pollfd writable{fd, POLLOUT, 0};
            RetryOnInterrupt([&] { return ::poll(&writable, 1, -1); });
            continue;
        }
        if (done <= 0) {
            return;
        }
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
}

}  // namespace

// A write to a pipe or socket whose reader has gone raises SIGPIPE, which
// would end the program by default; a refused write of ours must be without
// effect, and the program's disposition is the program's. So the signal is
// held off around our write, and one that our write raised is taken away; one
// that was waiting before stays. A terminal raises no SIGPIPE.
void WriteAll(int fd, const char* bytes, std::size_t count) {
    if (IsTerminal(fd)) {
        WriteEvery(fd, bytes, count);
        return;
    }
    sigset_t broken_pipe;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &broken_pipe, &previous);
    sigset_t waiting;
    sigpending(&waiting);
    const bool waiting_before = sigismember(&waiting, SIGPIPE) == 1;
    WriteEvery(fd, bytes, count);
    if (!waiting_before) {
        sigpending(&waiting);
        if (sigismember(&waiting, SIGPIPE) == 1) {
            const timespec no_wait{0, 0};
            RetryOnInterrupt([&] { return ::sigtimedwait(&broken_pipe, nullptr, &no_wait); });
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace console80::platform::terminal
