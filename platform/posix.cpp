// Only POSIX terminal code lives here: the console operations of platform.h on
// file descriptors 0 and 1. Everything portable lives in the library.
//
// Escape sequences written, and only when standard output is a terminal:
//   ESC [ row ; column H          cursor to 1-based row and column
//                                 (SetConsoleCursorPosition, Y + 1 and X + 1)
//   ESC [ 0 ; fg ; bg [; 4] [; 7] m
//                                 the whole attribute at once (SetConsoleTextAttribute):
//                                 0 resets, so nothing of an earlier attribute lingers;
//                                 fg 30-37 or, with intensity, 90-97; bg 40-47 or
//                                 100-107; 4 underline (0x8000); 7 reverse (0x4000).
// Nothing else reaches the terminal as a control: written control bytes other
// than CR, LF, BS, TAB and BEL are shown as their code page 437 glyphs. The
// input side writes no sequence of its own: the echo of a line taken in from a
// pipe, and the line break after a line ended by Ctrl+D, go out as text.
//
// When standard output is not a terminal the bytes go out exactly as written and
// cursor moves and attribute changes write nothing, as a console refuses them on
// a handle that is not a console.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/platform.h"

namespace platform {
namespace {

// ------------------------------------------------------------ System calls

// Retries a call that a signal interrupted.
template <typename Call>
auto RetryOnInterrupt(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

void IgnoreBrokenPipes() {
    static bool done = false;
    if (!done) {
        std::signal(SIGPIPE, SIG_IGN);
        done = true;
    }
}

// Writes every byte, continuing after partial writes. A write that fails for
// good (closed descriptor, full disk, reader gone) drops the rest silently.
void WriteAll(int fd, const char* bytes, std::size_t count) {
    IgnoreBrokenPipes();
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

bool IsTerminal(HANDLE handle) {
    // Whether a descriptor is a terminal cannot change while the program runs.
    static signed char known[3] = {-1, -1, -1};
    if (handle < 0 || handle > 2) {
        return ::isatty(static_cast<int>(handle)) == 1;
    }
    if (known[handle] < 0) {
        known[handle] = ::isatty(static_cast<int>(handle)) == 1 ? 1 : 0;
    }
    return known[handle] == 1;
}

// ------------------------------------------------------------ Output buffer

// Output is gathered here and written out before every pause, every read and
// the exit, and whenever the buffer fills.
struct OutputBuffer {
    int fd = -1;
    std::size_t used = 0;
    char bytes[8192];
};
OutputBuffer output;

void FlushOutput();
void FinishOutput();
void ReleaseHeldLead(int fd);

void RegisterExitFlush() {
    static bool registered = false;
    if (!registered) {
        std::atexit(FinishOutput);
        registered = true;
    }
}

// Output to another descriptor first sends out what is gathered for the last.
void UseOutput(int fd) {
    if (fd != output.fd) {
        ReleaseHeldLead(output.fd);
        FlushOutput();
        output.fd = fd;
        RegisterExitFlush();
    }
}

void Emit(int fd, const char* bytes, std::size_t count) {
    UseOutput(fd);
    while (count > 0) {
        if (output.used == sizeof output.bytes) {
            FlushOutput();
        }
        std::size_t room = sizeof output.bytes - output.used;
        std::size_t part = count < room ? count : room;
        for (std::size_t i = 0; i < part; ++i) {
            output.bytes[output.used + i] = bytes[i];
        }
        output.used += part;
        bytes += part;
        count -= part;
    }
}

// ----------------------------------------------------- Terminal translation

// UTF-8 of the code page 437 glyph of each byte below 0x20; NUL is a blank cell.
constexpr const char* control_glyphs[32] = {
    " ",            "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022",
    "\u25D8",       "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C",
    "\u25BA",       "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8",
    "\u2191",       "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC",
};
constexpr const char* delete_glyph = "\u2302";

std::size_t TextLengthOf(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

void EmitText(int fd, const char* text) { Emit(fd, text, TextLengthOf(text)); }

bool KeepsConsoleMeaning(unsigned char byte) {
    return byte == '\r' || byte == '\n' || byte == '\b' || byte == '\t' || byte == '\a';
}

// A UTF-8 terminal reads C2 80 to C2 9F as the 8-bit control characters, CSI
// among them. A C2 is therefore held back until the next byte shows it
// harmless, across pauses and reads too; alone it shows nothing anyway.
bool lead_c2_held = false;

void ReleaseHeldLead(int fd) {
    if (lead_c2_held) {
        lead_c2_held = false;
        Emit(fd, "\xC2", 1);
    }
}

void EmitForTerminal(int fd, unsigned char byte) {
    if (lead_c2_held) {
        lead_c2_held = false;
        if (byte >= 0x80 && byte <= 0x9F) {
            EmitText(fd, "\uFFFD");
            return;
        }
        Emit(fd, "\xC2", 1);
    }
    if (byte == 0xC2) {
        lead_c2_held = true;
    } else if (byte < 0x20 && !KeepsConsoleMeaning(byte)) {
        EmitText(fd, control_glyphs[byte]);
    } else if (byte == 0x7F) {
        EmitText(fd, delete_glyph);
    } else {
        const char c = static_cast<char>(byte);
        Emit(fd, &c, 1);
    }
}

// Escape sequences are whole units: nothing held back may join them.
void EmitSequence(int fd, const char* sequence, std::size_t length) {
    ReleaseHeldLead(fd);
    Emit(fd, sequence, length);
}

void FlushOutput() {
    if (output.used > 0) {
        WriteAll(output.fd, output.bytes, output.used);
        output.used = 0;
    }
}

// At the exit nothing more can follow a held byte.
void FinishOutput() {
    ReleaseHeldLead(output.fd);
    FlushOutput();
}

// Appends the decimal digits of value.
char* AppendNumber(char* out, unsigned value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

// Console colour bits are blue 1, green 2, red 4; the terminal's are red 1,
// green 2, blue 4.
unsigned TerminalColour(unsigned console_colour) {
    return ((console_colour & 1u) << 2) | (console_colour & 2u) | ((console_colour & 4u) >> 2);
}

}  // namespace

// ------------------------------------------------------------------ Output

HANDLE GetStdHandle(DWORD which) {
    if (which == STD_INPUT_HANDLE) {
        return STDIN_FILENO;
    }
    if (which == STD_OUTPUT_HANDLE) {
        return STDOUT_FILENO;
    }
    return -1;
}

BOOL WriteConsoleA(HANDLE handle, const void* bytes, DWORD count, DWORD* written, void*) {
    const auto* text = static_cast<const unsigned char*>(bytes);
    const int fd = static_cast<int>(handle);
    UseOutput(fd);
    if (IsTerminal(handle)) {
        for (DWORD i = 0; i < count; ++i) {
            EmitForTerminal(fd, text[i]);
        }
    } else {
        Emit(fd, static_cast<const char*>(bytes), count);
    }
    if (written != nullptr) {
        *written = count;
    }
    return 1;
}

BOOL SetConsoleCursorPosition(HANDLE handle, COORD position) {
    if (!IsTerminal(handle) || position.X < 0 || position.Y < 0) {
        return 0;
    }
    char sequence[16] = "\x1b[";
    char* end = AppendNumber(sequence + 2, static_cast<unsigned>(position.Y) + 1);
    *end++ = ';';
    end = AppendNumber(end, static_cast<unsigned>(position.X) + 1);
    *end++ = 'H';
    EmitSequence(static_cast<int>(handle), sequence, static_cast<std::size_t>(end - sequence));
    return 1;
}

BOOL SetConsoleTextAttribute(HANDLE handle, WORD attribute) {
    if (!IsTerminal(handle)) {
        return 0;
    }
    const unsigned foreground = attribute & 0x0Fu;
    const unsigned background = (attribute >> 4) & 0x0Fu;
    // Intensity means the bright colours, never bold.
    const unsigned fg_code = ((foreground & 8u) != 0 ? 90u : 30u) + TerminalColour(foreground);
    const unsigned bg_code = ((background & 8u) != 0 ? 100u : 40u) + TerminalColour(background);
    char sequence[32] = "\x1b[0;";
    char* end = AppendNumber(sequence + 4, fg_code);
    *end++ = ';';
    end = AppendNumber(end, bg_code);
    if ((attribute & 0x8000u) != 0) {
        *end++ = ';';
        *end++ = '4';
    }
    if ((attribute & 0x4000u) != 0) {
        *end++ = ';';
        *end++ = '7';
    }
    *end++ = 'm';
    EmitSequence(static_cast<int>(handle), sequence, static_cast<std::size_t>(end - sequence));
    return 1;
}

// ------------------------------------------------------------------- Input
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

namespace {

constexpr DWORD line_mode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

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

// ----------------------------------------------------------- Terminal mode
//
// The terminal's mode as found is saved once, on the first mode change, and put
// back at exit and on every signal that ends or stops the process while
// another mode is in force; a continue puts that mode back. Restoring is
// idempotent and ignores its errors: there is nobody left to tell. The handlers
// call only async-signal-safe functions.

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

}  // namespace

BOOL ReadConsoleA(HANDLE input, void* buffer, DWORD requested, DWORD* delivered, void*) {
    FlushOutput();
    const int fd = static_cast<int>(input);
    DWORD count = 0;
    if (requested > 0 && (HasPending() || TakeInput(fd))) {
        count = DeliverPending(buffer, requested);
    }
    if (delivered != nullptr) {
        *delivered = count;
    }
    return 1;
}

BOOL GetConsoleMode(HANDLE, DWORD* mode) {
    *mode = console_mode;
    return 1;
}

BOOL SetConsoleMode(HANDLE input, DWORD mode) {
    console_mode = mode;
    if (IsTerminal(input)) {
        ApplyTerminalMode(static_cast<int>(input), mode);
    }
    return 1;
}

BOOL FlushConsoleInputBuffer(HANDLE input) {
    DropPending();
    if (IsTerminal(input)) {
        ::tcflush(static_cast<int>(input), TCIFLUSH);
    }
    return 1;
}

// ------------------------------------------------------------------- Clock

namespace {

void FillSystemTime(const std::tm& fields, long nanoseconds, SYSTEMTIME* time) {
    time->wYear = static_cast<WORD>(fields.tm_year + 1900);
    time->wMonth = static_cast<WORD>(fields.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(fields.tm_wday);
    time->wDay = static_cast<WORD>(fields.tm_mday);
    time->wHour = static_cast<WORD>(fields.tm_hour);
    time->wMinute = static_cast<WORD>(fields.tm_min);
    // A leap second reads as the last second of its minute.
    time->wSecond = static_cast<WORD>(fields.tm_sec > 59 ? 59 : fields.tm_sec);
    time->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000L);
}

bool IsLeapYear(unsigned year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned DaysInMonth(unsigned year, unsigned month) {
    constexpr unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidTime(const SYSTEMTIME& time) {
    return time.wYear >= 1601 && time.wYear <= 30827 && time.wMonth >= 1 &&
           time.wMonth <= 12 && time.wDay >= 1 &&
           time.wDay <= DaysInMonth(time.wYear, time.wMonth) && time.wHour < 24 &&
           time.wMinute < 60 && time.wSecond < 60 && time.wMilliseconds < 1000;
}

// Days from 1601-01-01 to the given date of the proleptic Gregorian calendar.
// 1601 starts a 400-year cycle, so whole cycles, centuries and leap cycles add up
// without corrections.
std::uint64_t DaysSince1601(unsigned year, unsigned month, unsigned day) {
    const std::uint64_t years = year - 1601u;
    std::uint64_t days = years * 365 + years / 4 - years / 100 + years / 400;
    for (unsigned m = 1; m < month; ++m) {
        days += DaysInMonth(year, m);
    }
    return days + (day - 1);
}

}  // namespace

void GetSystemTime(SYSTEMTIME* utc) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm fields{};
    ::gmtime_r(&now.tv_sec, &fields);
    FillSystemTime(fields, now.tv_nsec, utc);
}

void GetLocalTime(SYSTEMTIME* local) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm fields{};
    ::localtime_r(&now.tv_sec, &fields);
    FillSystemTime(fields, now.tv_nsec, local);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* time, FILETIME* ticks) {
    if (!IsValidTime(*time)) {
        return 0;
    }
    const std::uint64_t days = DaysSince1601(time->wYear, time->wMonth, time->wDay);
    const std::uint64_t seconds =
        days * 86400 + time->wHour * 3600u + time->wMinute * 60u + time->wSecond;
    const std::uint64_t count = (seconds * 1000 + time->wMilliseconds) * 10000;
    ticks->dwLowDateTime = static_cast<DWORD>(count);
    ticks->dwHighDateTime = static_cast<DWORD>(count >> 32);
    return 1;
}

// ----------------------------------------------------------------- Process

namespace {

// Room for the longest command line a console program can be given.
char command_line[32768];

// Joins the arguments of /proc/self/cmdline with blanks; an argument that holds
// a blank or a tab, or is empty, is put in double quotes so it reads as one.
void BuildCommandLine() {
    static char raw[sizeof command_line];
    const int fd = RetryOnInterrupt([] { return ::open("/proc/self/cmdline", O_RDONLY); });
    std::size_t length = 0;
    if (fd >= 0) {
        while (length < sizeof raw) {
            const ssize_t got = RetryOnInterrupt(
                [&] { return ::read(fd, raw + length, sizeof raw - length); });
            if (got <= 0) {
                break;
            }
            length += static_cast<std::size_t>(got);
        }
        ::close(fd);
    }
    std::size_t out = 0;
    const std::size_t limit = sizeof command_line - 1;
    auto put = [&](char c) {
        if (out < limit) {
            command_line[out++] = c;
        }
    };
    std::size_t start = 0;
    while (start < length) {
        std::size_t end = start;
        bool needs_quotes = false;
        while (end < length && raw[end] != '\0') {
            needs_quotes = needs_quotes || raw[end] == ' ' || raw[end] == '\t';
            ++end;
        }
        needs_quotes = needs_quotes || end == start;
        if (start > 0) {
            put(' ');
        }
        if (needs_quotes) {
            put('"');
        }
        for (std::size_t i = start; i < end; ++i) {
            put(raw[i]);
        }
        if (needs_quotes) {
            put('"');
        }
        start = end + 1;
    }
    command_line[out] = '\0';
}

}  // namespace

const char* GetCommandLineA() {
    static bool built = false;
    if (!built) {
        BuildCommandLine();
        built = true;
    }
    return command_line;
}

void Sleep(DWORD milliseconds) {
    FlushOutput();
    timespec remaining{static_cast<time_t>(milliseconds / 1000),
                       static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted sleep goes on for the time that is left.
    while (::nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
    }
}

void ExitProcess(unsigned exit_code) {
    FinishOutput();
    std::exit(static_cast<int>(exit_code));
}

}  // namespace platform
