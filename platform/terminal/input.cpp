// Only POSIX input lives here: line and key reads on standard input, and the
// console input mode that chooses between them. The terminal's own mode, and
// the signals around it, live in terminal_mode.cpp; the pending rest and the
// script of a file or pipe are every platform's, in platform/delivery.cpp.
//
// Line mode (the console mode at start) edits the line in the layer where the
// console would (line_editor.cpp), and elsewhere leaves echo and editing to
// the terminal's own canonical mode (TERM=dumb, output to another place). A
// line taken in is presented as its characters followed by CR LF; a read
// delivers at most what it asks for and the rest stays pending, to be served
// at once, without a new echo, to the next read of either kind. Mode 0 reads
// one key with the terminal's line editing, echo and signal keys off; keys
// that an edited line read ahead come first.
//
// Standard input that is not a terminal follows the same delivery rules; its
// lines are echoed to standard output as the terminal would echo them, and a
// script's LF is the Enter key (13) of a key read.

#include <poll.h>
#include <unistd.h>

#include "platform/shared/delivery.h"
#include "platform/terminal/internal.h"

namespace console80::platform {
namespace delivery {

namespace {

// Waits up to wait_ms (for ever when negative) for input; a signal neither
// lengthens nor shortens the wait.
bool Readable(HANDLE input, int wait_ms) {
    pollfd readable{static_cast<int>(input), POLLIN, 0};
    const timespec deadline =
        terminal::DeadlineAfter(wait_ms < 0 ? 0 : static_cast<DWORD>(wait_ms));
    for (;;) {
        const int result =
            ::poll(&readable, 1, wait_ms < 0 ? -1 : terminal::MillisecondsUntil(deadline));
        if (result >= 0 || errno != EINTR) {
            return result > 0;
        }
    }
}

}  // namespace

// Output gathered for a pipe or file is sent out before a read only when the
// read has to wait: a person may be waiting on it then, not before.
std::size_t ReadSome(HANDLE input, char* bytes, std::size_t room) {
    const int fd = static_cast<int>(input);
    if (!Readable(input, 0)) {
        terminal::FlushOutput();
    }
    for (;;) {
        const ssize_t got = terminal::RetryOnInterrupt([&] { return ::read(fd, bytes, room); });
        if (got > 0) {
            return static_cast<std::size_t>(got);
        }
        // A descriptor left non-blocking is waited on.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitReadable(input, -1)) {
            continue;
        }
        return 0;
    }
}

bool WaitReadable(HANDLE input, int wait_ms) {
    if (Readable(input, 0)) {
        return true;
    }
    if (wait_ms == 0) {
        return false;
    }
    terminal::FlushOutput();
    return Readable(input, wait_ms);
}

}  // namespace delivery

namespace terminal {
namespace {

using delivery::line_limit;

DWORD console_mode = line_mode;

// The terminal delivers one edited line per read, with its LF, or without it
// after Ctrl+D. Either way the cursor must end on the next row, as after the
// terminal's echo of Enter, which a file on standard output never sees.
bool TakeTerminalLine(HANDLE input) {
    const int fd = static_cast<int>(input);
    if (EditsLines(fd)) {
        return TakeEditedLine(fd);
    }
    static char line[line_limit + 1];
    std::size_t length = delivery::ReadSome(fd, line, sizeof line);
    if (length == 0) {
        return false;
    }
    if (line[length - 1] == '\n') {
        --length;
    } else if (IsTerminal(STDOUT_FILENO)) {
        WriteConsoleA(STDOUT_FILENO, "\r\n", 2, nullptr, nullptr);
    }
    delivery::PresentLine(line, length);
    return true;
}

// The next byte of a key read, or -1 when none comes within wait_ms or the
// input has ended.
int NextTerminalByte(HANDLE input, int wait_ms) {
    const int ahead = TakeKeyAhead();
    if (ahead >= 0) {
        return ahead;
    }
    if (wait_ms >= 0 && !delivery::WaitReadable(input, wait_ms)) {
        return -1;
    }
    char byte = 0;
    return delivery::ReadSome(input, &byte, 1) == 1 ? static_cast<unsigned char>(byte) : -1;
}

bool TakeInput(HANDLE input) {
    return delivery::TakeInputIn(input, console_mode, IsTerminal(input),
                                 {TakeTerminalLine, NextTerminalByte});
}

}  // namespace
}  // namespace terminal

using terminal::IsTerminal;

// The terminal echoes at its cursor, so the cursor must stand where the last
// output operation left it.
BOOL ReadConsoleA(HANDLE input, void* buffer, DWORD requested, DWORD* delivered, void*) {
    terminal::SettleCursor();
    const DWORD count = delivery::Deliver(input, buffer, requested, terminal::TakeInput);
    if (delivered != nullptr) {
        *delivered = count;
    }
    return 1;
}

BOOL GetConsoleMode(HANDLE, DWORD* mode) {
    *mode = terminal::console_mode;
    return 1;
}

BOOL SetConsoleMode(HANDLE input, DWORD mode) {
    terminal::console_mode = mode;
    if (IsTerminal(input)) {
        terminal::ApplyTerminalMode(static_cast<int>(input), mode);
    }
    return 1;
}

BOOL FlushConsoleInputBuffer(HANDLE input) {
    delivery::DropPending();
    terminal::DropKeysAhead();
    if (IsTerminal(input)) {
        terminal::DiscardTypedAhead(static_cast<int>(input));
    }
    return 1;
}

}  // namespace console80::platform
