// Only the terminal's own mode lives here: the termios settings for a console
// input mode, the signals borrowed while another mode than the one found is in
// force, and the terminal's size and its discarding of typed-ahead keys.
//
// What is read in either mode lives in terminal/input.cpp.
//
// The terminal's mode as found is saved once, on the first mode change, and put
// back when line mode returns, at exit, and on every signal that could end or
// stop the process meanwhile. Restoring is idempotent and ignores its errors:
// there is nobody left to tell.
//
// The signals are the program's. Only while another mode is in force (a key
// read, a line edited in the layer) are the dispositions of SIGTERM, SIGHUP,
// SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT and SIGWINCH borrowed, and exactly what
// the program had is put back with line mode; what it ignores stays ignored
// (SIGWINCH, which changes nothing when ignored, is watched then too). A
// borrowed signal first puts the found mode back, then gets what the program
// had set: its handler, or the default action (the end of the process, a
// stop, or nothing). If the process goes on, the other mode is set again, and
// what happened is noted for the line editor, which draws its entry again.
// The handlers call only async-signal-safe functions.

#include <csignal>
#include <cstdlib>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/borrowed_signals.h"
#include "platform/posix/internal.h"
#include "platform/terminal/signal_shared.h"

namespace console80::platform::posix {
namespace {

termios original_mode{};
termios altered_mode{};
int terminal_fd = -1;
bool original_saved = false;
SignalShared<bool> mode_altered;
SignalShared<bool> continued;
SignalShared<bool> seen_resize;
SignalShared<bool> seen_handled;
SignalShared<bool> seen_continue;
SignalShared<bool> seen_stop;
// The terminal's size at the last resize seen, or as the line began: a
// change of the height alone moves no cell of the entry on most terminals,
// and is no resize for it.
SignalShared<int> width_seen;
SignalShared<int> height_seen;
SignalShared<bool> seen_shorter;

// The signals whose handlers read or set the terminal's mode.
constexpr int mode_signals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGTSTP,
                                SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH};
constexpr std::size_t mode_signal_count = sizeof mode_signals / sizeof mode_signals[0];

struct BorrowedSignal {
    struct sigaction program {};  // what the program had set, given back whole
    bool caught = false;          // false for a signal that the program ignores
};
BorrowedSignal borrowed[mode_signal_count];
bool borrowing = false;

sigset_t ModeSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal_number : mode_signals) {
        sigaddset(&signals, signal_number);
    }
    return signals;
}

std::size_t IndexOf(int signal_number) {
    std::size_t index = 0;
    while (index + 1 < mode_signal_count && mode_signals[index] != signal_number) {
        ++index;
    }
    return index;
}

// A process in the background may still put the mode back: tcsetattr stops it
// with SIGTTOU unless that is blocked.
void RestoreTerminal() {
    if (!mode_altered.Read()) {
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

// Only a process in the foreground may set the mode; one continued in the
// background gets it back when it reads, is stopped, and is continued again.
void ReapplyAlteredMode() {
    if (mode_altered.Read() && ::tcgetpgrp(terminal_fd) == ::getpgrp()) {
        ::tcsetattr(terminal_fd, TCSANOW, &altered_mode);
    }
}

void OnModeSignal(int signal_number, siginfo_t* info, void* context);

// The program's own handler runs with at least the signals it asked to hold off.
void CatchBorrowed(int signal_number) {
    struct sigaction ours {};
    ours.sa_sigaction = OnModeSignal;
    ours.sa_mask = ModeSignals();
    const sigset_t& program_mask = borrowed[IndexOf(signal_number)].program.sa_mask;
    for (int other = 1; other < NSIG; ++other) {
        if (sigismember(&program_mask, other) == 1) {
            sigaddset(&ours.sa_mask, other);
        }
    }
    // Without SA_RESTART: a line edited in the layer waits in a read of the
    // terminal, which must end for the entry to be drawn again. The layer's own
    // reads and writes retry.
    ours.sa_flags = SA_SIGINFO;
    sigaction(signal_number, &ours, nullptr);
}

bool IsStop(int signal_number) {
    return signal_number == SIGTSTP || signal_number == SIGTTIN || signal_number == SIGTTOU;
}

// Whether a continue came while the mode signals are held off: after a stop
// the system always sends one.
bool ContinueWaits() {
    sigset_t waiting;
    sigemptyset(&waiting);
    return sigpending(&waiting) == 0 && sigismember(&waiting, SIGCONT) == 1;
}

// A process group that leads its session (a program a terminal or tmux
// started itself, with no shell) has no shell to continue it: the system
// drops its stops. Known when the signals are borrowed, outside any handler.
bool stops_dropped = false;

// The default action: the end of the process, or a stop until a continue. A
// continue needs nothing more. True when the process goes on. Whatever the
// shell writes next lands below an entry being edited; a stop that the
// system will drop leaves the entry where it is.
bool TakeDefaultAction(int signal_number) {
    if (signal_number == SIGCONT) {
        return true;
    }
    if (!IsStop(signal_number) || !stops_dropped) {
        LeaveEditedEntry();
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, nullptr);
    if (IsStop(signal_number)) {
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, signal_number);
        sigprocmask(SIG_UNBLOCK, &stop, nullptr);
        raise(signal_number);  // stops here until continued
        // The system drops the stop of a process that no shell could continue
        // (an orphaned process group); it goes on reading in the altered mode.
        CatchBorrowed(signal_number);
        continued.Publish(true);
        if (ContinueWaits()) {
            seen_stop.Publish(true);
        }
        return true;
    }
    // Held off while this handler runs; the default action ends the process as
    // soon as it returns.
    raise(signal_number);
    return false;
}

// A handler that sets a new disposition for its own signal makes that the
// program's; a one-shot handler leaves the default behind, as it would have.
// sa_flags is an int, but some of its flags (SA_RESETHAND) are the sign bit.
bool HasFlag(const struct sigaction& action, unsigned flag) {
    return (static_cast<unsigned>(action.sa_flags) & flag) != 0;
}

void CallProgramHandler(int signal_number, siginfo_t* info, void* context) {
    BorrowedSignal& signal = borrowed[IndexOf(signal_number)];
    const struct sigaction program = signal.program;
    if (HasFlag(program, SA_RESETHAND)) {
        signal.program.sa_handler = SIG_DFL;
        signal.program.sa_flags = 0;
    }
    if (HasFlag(program, SA_SIGINFO)) {
        program.sa_sigaction(signal_number, info, context);
    } else {
        program.sa_handler(signal_number);
    }
    struct sigaction now {};
    sigaction(signal_number, nullptr, &now);
    if (now.sa_sigaction != OnModeSignal) {
        signal.program = now;
        if (now.sa_handler != SIG_IGN) {
            CatchBorrowed(signal_number);
        }
    }
}

// SIGCONT and SIGWINCH do nothing by default, nor SIGWINCH when ignored.
bool DoesNothing(int signal_number, const struct sigaction& program) {
    const bool harmless = signal_number == SIGCONT || signal_number == SIGWINCH;
    return harmless && (program.sa_handler == SIG_DFL || program.sa_handler == SIG_IGN);
}

// The size now, 0 by 0 where the terminal does not say. TIOCGWINSZ is one
// system call, safe in a handler.
winsize SizeNow() {
    winsize size{};
    return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size : winsize{};
}

// In SIGWINCH's handler, which holds the other mode signals off. Each change
// of the width counts, also one that a later resize takes back: the terminal
// may have cut or rewrapped the entry's rows meanwhile.
void NoteSize() {
    const winsize size = SizeNow();
    const int width = size.ws_col;
    if (width == 0 || width != width_seen.Read()) {
        width_seen.Publish(width);
        seen_resize.Publish(true);
    }
    if (size.ws_row < height_seen.Read()) {
        seen_shorter.Publish(true);
    }
    height_seen.Publish(size.ws_row);
}

void OnModeSignal(int signal_number, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    const struct sigaction& program = borrowed[IndexOf(signal_number)].program;
    if (signal_number == SIGCONT) {
        continued.Publish(true);
        seen_continue.Publish(true);
    }
    if (signal_number == SIGWINCH) {
        NoteSize();
    }
    bool goes_on = true;
    if (!DoesNothing(signal_number, program)) {
        RestoreTerminal();
        if (program.sa_handler == SIG_DFL) {
            goes_on = TakeDefaultAction(signal_number);
        } else {
            CallProgramHandler(signal_number, info, context);
        }
        seen_handled.Publish(true);
    }
    if (goes_on) {
        ReapplyAlteredMode();
    }
    errno = saved_errno;
}

// Called with the mode signals blocked. SIGWINCH only while a line is edited,
// which draws its entry again at a new width.
void BorrowSignals(bool watch_resize) {
    if (borrowing) {
        return;
    }
    stops_dropped = ::getpgrp() == ::getsid(0);
    for (std::size_t i = 0; i < mode_signal_count; ++i) {
        sigaction(mode_signals[i], nullptr, &borrowed[i].program);
        borrowed[i].caught =
            mode_signals[i] == SIGWINCH ? watch_resize : borrowed[i].program.sa_handler != SIG_IGN;
        if (borrowed[i].caught) {
            CatchBorrowed(mode_signals[i]);
        }
    }
    borrowing = true;
}

// Called with the mode signals blocked: one that waits gets the program's
// disposition as soon as they are let through.
void GiveBackSignals() {
    if (!borrowing) {
        return;
    }
    for (std::size_t i = 0; i < mode_signal_count; ++i) {
        if (borrowed[i].caught) {
            sigaction(mode_signals[i], &borrowed[i].program, nullptr);
        }
    }
    borrowing = false;
}

bool SaveOriginalMode(int fd) {
    if (!original_saved) {
        if (::tcgetattr(fd, &original_mode) != 0) {
            return false;
        }
        terminal_fd = fd;
        original_saved = true;
        std::atexit(RestoreTerminal);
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

// TCSANOW: a change must never discard what the user typed ahead. The mode
// and the flag that tells the handlers about it change together, with those
// handlers held off: one that ran in between could put the key mode back
// after the way back to line mode, or find it set without knowing.
void SetMode(int fd, DWORD mode, bool watch_resize) {
    if (!SaveOriginalMode(fd)) {
        return;
    }
    const sigset_t held = ModeSignals();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &held, &previous);
    if (mode == line_mode) {
        RetryOnInterrupt([&] { return ::tcsetattr(fd, TCSANOW, &original_mode); });
        mode_altered.Publish(false);
        GiveBackSignals();
    } else {
        if (watch_resize) {
            const winsize size = SizeNow();
            width_seen.Publish(size.ws_col);
            height_seen.Publish(size.ws_row);
        }
        BorrowSignals(watch_resize);
        altered_mode = TerminalModeFor(mode);
        RetryOnInterrupt([&] { return ::tcsetattr(fd, TCSANOW, &altered_mode); });
        mode_altered.Publish(true);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

void EnterLineEditingMode(int fd) { SetMode(fd, ENABLE_PROCESSED_INPUT, true); }

sigset_t BorrowedSignalSet() { return ModeSignals(); }

bool AnySignalSeen() {
    return seen_resize.Read() || seen_shorter.Read() || seen_handled.Read() ||
           seen_continue.Read() || seen_stop.Read();
}

SignalsSeen TakeSignalsSeen() {
    SignalsSeen seen;
    seen.resized = seen_resize.Take();
    seen.shortened = seen_shorter.Take();
    seen.handled = seen_handled.Take();
    seen.continued = seen_continue.Take();
    seen.stopped = seen_stop.Take();
    return seen;
}

}  // namespace console80::platform::posix

namespace console80::platform::terminal {

void ApplyTerminalMode(int fd, DWORD mode) { posix::SetMode(fd, mode, false); }

bool AskTerminalSize(int fd, int* rows, int* columns) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
        return false;
    }
    *rows = size.ws_row;
    *columns = size.ws_col;
    return true;
}

void DiscardTypedAhead(int fd) { ::tcflush(fd, TCIFLUSH); }

bool TakeContinued() { return posix::continued.Take(); }

}  // namespace console80::platform::terminal
