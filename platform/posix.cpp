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
// than CR, LF, BS, TAB and BEL are shown as their code page 437 glyphs.
//
// When standard output is not a terminal the bytes go out exactly as written and
// cursor moves and attribute changes write nothing, as a console refuses them on
// a handle that is not a console.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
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

void RegisterExitFlush() {
    static bool registered = false;
    if (!registered) {
        std::atexit(FlushOutput);
        registered = true;
    }
}

// Output to another descriptor first sends out what is gathered for the last.
void UseOutput(int fd) {
    if (fd != output.fd) {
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
// among them. A C2 is therefore held back until the next byte shows it harmless.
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
    ReleaseHeldLead(output.fd);
    if (output.used > 0) {
        WriteAll(output.fd, output.bytes, output.used);
        output.used = 0;
    }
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
    FlushOutput();
    std::exit(static_cast<int>(exit_code));
}

}  // namespace platform
