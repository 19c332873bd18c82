// Only the system's calls that the line editor's files make on the terminal
// live here, each as it is, so that a test can link its own file in place of
// this one and run line_editor.cpp, keys_ahead.cpp, entry_leaving.cpp and
// entry_resize.cpp on a terminal of its own making. Nothing is decided here.

#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/borrowed_signals.h"
#include "platform/posix/internal.h"

namespace console80::platform::posix {

long ReadTerminal(int fd, void* bytes, std::size_t count) { return ::read(fd, bytes, count); }

long WriteTerminal(int fd, const void* bytes, std::size_t count) {
    return ::write(fd, bytes, count);
}

int WaitTerminal(int fd, const timespec& left, const sigset_t& mask) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    return ::pselect(fd + 1, &readable, nullptr, nullptr, &left, &mask);
}

int TerminalBytesWaiting(int fd, int* count) { return ::ioctl(fd, FIONREAD, count); }

bool OwnGroupInForeground(int fd) {
    const pid_t foreground = ::tcgetpgrp(fd);
    return foreground < 0 || foreground == ::getpgrp();
}

int TerminalStatus(int fd, struct stat* status) { return ::fstat(fd, status); }

int TerminalModeOf(int fd, termios* mode) { return ::tcgetattr(fd, mode); }

}  // namespace console80::platform::posix
