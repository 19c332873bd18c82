// Only POSIX input lives here: line delivery and key reads on standard input,
// and the console input mode that chooses between them. The terminal's own
// mode, and the signals around it, live in terminal_mode.cpp.
//
// Line mode (the console mode at start) leaves echo and editing to the
// terminal's own canonical mode. A line taken in is presented as its characters
// followed by CR LF; a read delivers at most what it asks for and the rest stays
// pending, to be served at once, without a new echo, to the next read of either
// kind. Mode 0 reads one key with the terminal's line editing, echo and signal
// keys off.
//
// Standard input that is not a terminal follows the same delivery rules; its
// lines are echoed to standard output as the terminal would echo them, and a
// script's LF is the Enter key (13) of a key read.

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/internal.h"

namespace platform {
namespace posix {
namespace {

// Characters of the longest line the terminal's canonical mode holds (the line
// and its LF fill its 4096-byte buffer); longer script lines arrive in pieces of
// this size, each a line of its own.
constexpr std::size_t line_limit = 4095;

// A key after Esc that arrives within this time belongs to it: an arrow or
// function key's sequence, or Alt with a key. Terminals send a sequence in one
// write, so its bytes arrive well within it, while a person does not type a
// second key that fast after Esc.
constexpr int escape_wait_ms = 50;

constexpr unsigned char escape_key = 0x1B;

DWORD console_mode = line_mode;

// What a read took in and has not yet delivered.
struct PendingRest {
    char bytes[line_limit + 1 + 2];  // a whole terminal read, then CR LF
    std::size_t start = 0;
    std::size_t end = 0;
};
PendingRest pending;

// Standard input that is not a terminal is read in blocks; what is read ahead
// here is still the unread script, which a flush leaves alone.
struct ScriptBuffer {
    char bytes[2 * (line_limit + 1)];
    std::size_t start = 0;
    std::size_t end = 0;
};
ScriptBuffer script;

bool HasPending() { return pending.start < pending.end; }

void DropPending() { pending.start = pending.end = 0; }

void PresentLine(const char* characters, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        pending.bytes[i] = characters[i];
    }
    pending.bytes[length] = '\r';
    pending.bytes[length + 1] = '\n';
    pending.start = 0;
    pending.end = length + 2;
}

void PresentKey(unsigned char key) {
    pending.bytes[0] = static_cast<char>(key);
    pending.start = 0;
    pending.end = 1;
}

DWORD DeliverPending(void* buffer, DWORD requested) {
    auto* out = static_cast<char*>(buffer);
    DWORD count = 0;
    while (count < requested && HasPending()) {
        out[count++] = pending.bytes[pending.start++];
    }
    return count;
}

void EchoLine(const char* characters, std::size_t length) {
    WriteConsoleA(STDOUT_FILENO, characters, static_cast<DWORD>(length), nullptr, nullptr);
    WriteConsoleA(STDOUT_FILENO, "\r\n", 2, nullptr, nullptr);
}

// Waits up to wait_ms (for ever when negative) for input; false on timeout.
bool WaitReadable(int fd, int wait_ms) {
    pollfd readable{fd, POLLIN, 0};
    return RetryOnInterrupt([&] { return ::poll(&readable, 1, wait_ms); }) > 0;
}

// One read(); a descriptor left non-blocking is waited on. 0 at end of input
// and on errors, which end the input just the same.
std::size_t ReadSome(int fd, char* bytes, std::size_t room) {
    for (;;) {
        const ssize_t got = RetryOnInterrupt([&] { return ::read(fd, bytes, room); });
        if (got > 0) {
            return static_cast<std::size_t>(got);
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitReadable(fd, -1)) {
            continue;
        }
        return 0;
    }
}

// The terminal delivers one edited line per read, with its LF, or without it
// after Ctrl+D. Either way the cursor must end on the next row, as after the
// terminal's echo of Enter, which a file on standard output never sees.
bool TakeTerminalLine(int fd) {
    static char line[line_limit + 1];
    std::size_t length = ReadSome(fd, line, sizeof line);
    if (length == 0) {
        return false;
    }
    if (line[length - 1] == '\n') {
        --length;
    } else if (IsTerminal(STDOUT_FILENO)) {
        WriteConsoleA(STDOUT_FILENO, "\r\n", 2, nullptr, nullptr);
    }
    PresentLine(line, length);
    return true;
}

std::size_t ScriptAvailable() { return script.end - script.start; }

bool RefillScript(int fd) {
    const std::size_t available = ScriptAvailable();
    for (std::size_t i = 0; i < available; ++i) {
        script.bytes[i] = script.bytes[script.start + i];
    }
    script.start = 0;
    script.end = available;
    const std::size_t got = ReadSome(fd, script.bytes + script.end, sizeof script.bytes - script.end);
    script.end += got;
    return got > 0;
}

std::size_t FindLineFeed(const char* bytes, std::size_t count) {
    std::size_t i = 0;
    while (i < count && bytes[i] != '\n') {
        ++i;
    }
    return i;
}

// Takes the script's next line, or a piece of line_limit characters, or the
// characters left before the end of input.
bool TakeScriptLine(int fd) {
    for (;;) {
        const char* start = script.bytes + script.start;
        const std::size_t available = ScriptAvailable();
        // A line of line_limit characters still comes whole with its LF.
        const std::size_t scanned = available < line_limit + 1 ? available : line_limit + 1;
        std::size_t length = FindLineFeed(start, scanned);
        const bool has_line_feed = length < scanned;
        const bool is_piece = !has_line_feed && length >= line_limit;
        if (is_piece) {
            length = line_limit;
        }
        if (has_line_feed || is_piece || (!RefillScript(fd) && length > 0)) {
            // RefillScript moves the bytes, so the line is found again.
            start = script.bytes + script.start;
            const std::size_t consumed = length + (has_line_feed ? 1 : 0);
            // A script written with CR LF line ends reads as the same lines.
            if (has_line_feed && length > 0 && start[length - 1] == '\r') {
                --length;
            }
            PresentLine(start, length);
            EchoLine(start, length);
            script.start += consumed;
            return true;
        }
        if (ScriptAvailable() == 0) {
            return false;
        }
    }
}

// The next byte of a key read, or -1 when none comes within wait_ms or the
// input has ended.
int NextTerminalByte(int fd, int wait_ms) {
    if (wait_ms >= 0 && !WaitReadable(fd, wait_ms)) {
        return -1;
    }
    char byte = 0;
    return ReadSome(fd, &byte, 1) == 1 ? static_cast<unsigned char>(byte) : -1;
}

int NextScriptByte(int fd, int wait_ms) {
    if (ScriptAvailable() == 0) {
        if (wait_ms >= 0 && !WaitReadable(fd, wait_ms)) {
            return -1;
        }
        if (!RefillScript(fd)) {
            return -1;
        }
    }
    const auto byte = static_cast<unsigned char>(script.bytes[script.start++]);
    return byte == '\n' ? '\r' : byte;
}

int NextKeyByte(int fd, int wait_ms) {
    return IsTerminal(fd) ? NextTerminalByte(fd, wait_ms) : NextScriptByte(fd, wait_ms);
}

// The rest of ESC [ : parameter and intermediate bytes (0x20 to 0x3F) up to the
// final byte. A sequence broken off by a pause ends there.
void SkipControlSequence(int fd) {
    int byte = 0;
    do {
        byte = NextKeyByte(fd, escape_wait_ms);
    } while (byte >= 0x20 && byte <= 0x3F);
}

// Keys that yield no character reach us as escape sequences; the console
// skips them, so they are read and dropped here. -1 at end of input.
int ReadKey(int fd) {
    for (;;) {
        const int byte = NextKeyByte(fd, -1);
        if (byte != escape_key) {
            return byte;
        }
        const int next = NextKeyByte(fd, escape_wait_ms);
        if (next < 0) {
            return escape_key;
        }
        if (next == '[') {
            SkipControlSequence(fd);
        } else if (next == 'O') {
            NextKeyByte(fd, escape_wait_ms);  // SS3: one final byte (F1 to F4, keypad)
        } else {
            return next;  // Alt with a key: the key's own character
        }
    }
}

bool TakeInput(int fd) {
    if ((console_mode & ENABLE_LINE_INPUT) != 0) {
        return IsTerminal(fd) ? TakeTerminalLine(fd) : TakeScriptLine(fd);
    }
    const int key = ReadKey(fd);
    if (key < 0) {
        return false;
    }
    PresentKey(static_cast<unsigned char>(key));
    return true;
}

}  // namespace
}  // namespace posix

using posix::IsTerminal;

BOOL ReadConsoleA(HANDLE input, void* buffer, DWORD requested, DWORD* delivered, void*) {
    posix::FlushOutput();
    const int fd = static_cast<int>(input);
    DWORD count = 0;
    if (requested > 0 && (posix::HasPending() || posix::TakeInput(fd))) {
        count = posix::DeliverPending(buffer, requested);
    }
    if (delivered != nullptr) {
        *delivered = count;
    }
    return 1;
}

BOOL GetConsoleMode(HANDLE, DWORD* mode) {
    *mode = posix::console_mode;
    return 1;
}

BOOL SetConsoleMode(HANDLE input, DWORD mode) {
    posix::console_mode = mode;
    if (IsTerminal(input)) {
        posix::ApplyTerminalMode(static_cast<int>(input), mode);
    }
    return 1;
}

BOOL FlushConsoleInputBuffer(HANDLE input) {
    posix::DropPending();
    if (IsTerminal(input)) {
        ::tcflush(static_cast<int>(input), TCIFLUSH);
    }
    return 1;
}

}  // namespace platform
