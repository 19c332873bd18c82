// Only the terminal's own mode lives here: the termios settings for a console
// input mode, and the signal handlers that put the found mode back whenever
// the process ends or stops while another is in force. What is read in either
// mode lives in input.cpp.
//
// The terminal's mode as found is saved once, on the first mode change, and put
// back at exit and on every signal that ends or stops the process while
// another mode is in force; a continue puts that mode back. Restoring is
// idempotent and ignores its errors: there is nobody left to tell. The handlers
// call only async-signal-safe functions.

#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include <termios.h>
#include <unistd.h>

#include "platform/posix/internal.h"

namespace platform::posix {
namespace {

termios original_mode{};
termios altered_mode{};
int terminal_fd = -1;
bool original_saved = false;
volatile std::sig_atomic_t mode_altered = 0;

// A process in the background may still put the mode back: tcsetattr stops it
// with SIGTTOU unless that is blocked.
void RestoreTerminal() {
    if (mode_altered == 0) {
        return;
    }
    sigset_t ttou;
    sigset_t previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &previous);
    RetryOnInterrupt([] { return ::tcsetattr(terminal_fd, TCSANOW, &original_mode); });
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void SetDisposition(int signal_number, void (*handler)(int)) {
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

void EndOnSignal(int signal_number) {
    const int saved_errno = errno;
    RestoreTerminal();
    SetDisposition(signal_number, SIG_DFL);
    // Blocked while this handler runs; the default action ends the process as
    // soon as it returns.
    raise(signal_number);
    errno = saved_errno;
}

// Only a process in the foreground may set the mode; one continued in the
// background gets it back when it reads, is stopped, and is continued again.
void ReapplyAlteredMode() {
    if (mode_altered != 0 && ::tcgetpgrp(terminal_fd) == ::getpgrp()) {
        ::tcsetattr(terminal_fd, TCSANOW, &altered_mode);
    }
}

void StopOnSignal(int signal_number) {
    const int saved_errno = errno;
    RestoreTerminal();
    SetDisposition(signal_number, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(signal_number);  // stops here until continued
    SetDisposition(signal_number, StopOnSignal);
    // The system drops the stop of a process that no shell could continue
    // (an orphaned process group); it goes on reading in the altered mode.
    ReapplyAlteredMode();
    errno = saved_errno;
}

void ResumeOnSignal(int) {
    const int saved_errno = errno;
    ReapplyAlteredMode();
    errno = saved_errno;
}

// A signal the process was started with ignored stays ignored.
void CatchUnlessIgnored(int signal_number, void (*handler)(int)) {
    struct sigaction current{};
    sigaction(signal_number, nullptr, &current);
    if (current.sa_handler != SIG_IGN) {
        SetDisposition(signal_number, handler);
    }
}

void GuardTerminalMode() {
    std::atexit(RestoreTerminal);
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        CatchUnlessIgnored(signal_number, EndOnSignal);
    }
    CatchUnlessIgnored(SIGTSTP, StopOnSignal);
    SetDisposition(SIGCONT, ResumeOnSignal);
}

bool SaveOriginalMode(int fd) {
    if (!original_saved) {
        if (::tcgetattr(fd, &original_mode) != 0) {
            return false;
        }
        terminal_fd = fd;
        original_saved = true;
        GuardTerminalMode();
    }
    return true;
}

// The original mode with the console mode's missing bits taken away.
termios TerminalModeFor(DWORD mode) {
    termios wanted = original_mode;
    if ((mode & ENABLE_LINE_INPUT) == 0) {
        // Enter then yields CR itself, and a read returns with the first byte.
        wanted.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        wanted.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
        wanted.c_cc[VMIN] = 1;
        wanted.c_cc[VTIME] = 0;
    }
    if ((mode & ENABLE_ECHO_INPUT) == 0) {
        wanted.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    }
    if ((mode & ENABLE_PROCESSED_INPUT) == 0) {
        // Ctrl+C, Ctrl+\, Ctrl+Z, Ctrl+S, Ctrl+Q and Ctrl+V yield their codes.
        wanted.c_lflag &= ~static_cast<tcflag_t>(ISIG | IEXTEN);
        wanted.c_iflag &= ~static_cast<tcflag_t>(IXON);
    }
    return wanted;
}

// The signals whose handlers read or set the terminal's mode.
sigset_t ModeSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT}) {
        sigaddset(&signals, signal_number);
    }
    return signals;
}

}  // namespace

// TCSANOW: a change must never discard what the user typed ahead. The mode
// and the flag that tells the handlers about it change together, with those
// handlers held off: one that ran in between could put the key mode back
// after the way back to line mode, or find it set without knowing.
void ApplyTerminalMode(int fd, DWORD mode) {
    if (!SaveOriginalMode(fd)) {
        return;
    }
    const sigset_t held = ModeSignals();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &held, &previous);
    if (mode == line_mode) {
        RetryOnInterrupt([&] { return ::tcsetattr(fd, TCSANOW, &original_mode); });
        mode_altered = 0;
    } else {
        altered_mode = TerminalModeFor(mode);
        RetryOnInterrupt([&] { return ::tcsetattr(fd, TCSANOW, &altered_mode); });
        mode_altered = 1;
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace platform::posix
