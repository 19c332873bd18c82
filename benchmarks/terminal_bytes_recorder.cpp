// Loaded into a program by the terminal bytes benchmark (LD_PRELOAD): reports
// every write(2) to standard output with the bytes it took, every read(2) of
// standard input before it starts, and every pause, on the descriptor named by
// CONSOLE80_RECORD_FD. A pause returns at once: the figures are bytes, not time.
//
// A record is a tag byte ('W' write, 'R' read, 'P' pause), then for 'W' the
// count taken (32 bits, 0 for a refused write) and the bytes.
// It defines read and write in place of the C library's: under _FORTIFY_SOURCE
// glibc's header brings an inline read of its own, which clang will not let a
// definition here replace.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

int RecordFd() {
    static int fd = [] {
        const char* named = std::getenv("CONSOLE80_RECORD_FD");
        return named != nullptr ? std::atoi(named) : -1;
    }();
    return fd;
}

void Send(const void* bytes, std::size_t count) {
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const long done = syscall(SYS_write, RecordFd(), at, count);
        if (done <= 0) return;
        at += done;
        count -= static_cast<std::size_t>(done);
    }
}

void Record(char tag) { Send(&tag, 1); }

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, std::size_t count) {
    const long done = syscall(SYS_write, fd, bytes, count);
    if (fd == STDOUT_FILENO && RecordFd() >= 0) {
        const std::uint32_t taken = done > 0 ? static_cast<std::uint32_t>(done) : 0;
        Record('W');
        Send(&taken, sizeof taken);
        Send(bytes, taken);
    }
    return done;
}

extern "C" ssize_t read(int fd, void* bytes, std::size_t count) {
    if (fd == STDIN_FILENO && RecordFd() >= 0) Record('R');
    return syscall(SYS_read, fd, bytes, count);
}

extern "C" int nanosleep(const timespec*, timespec*) {
    if (RecordFd() >= 0) Record('P');
    return 0;
}
