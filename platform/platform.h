// The console and kernel operations the library is written against, under
// their system names. Each platform supplies one implementation folder; the
// unit tests link a recording double instead. Only declarations live here.
//
// Nothing here includes <windows.h>, so the library's users never meet its
// macros. On Windows the handle and the 32-bit count are the system's own
// types, so that the Windows layer hands the library's handles and count words
// to the system's functions as they are. A source file that also includes
// <windows.h> includes this header first: windows.h defines the constants
// below as macros of the same values.
#pragma once

#include <cstdint>

namespace console80::platform {

using BOOL = int;
using WORD = std::uint16_t;
#if defined(_WIN32)
using DWORD = unsigned long;
using HANDLE = void*;
#else
using DWORD = std::uint32_t;
using HANDLE = std::intptr_t;
#endif
static_assert(sizeof(DWORD) == 4);

inline constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
inline constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);

// Console input mode bits; the mode at start, line_mode, is all three: line
// input, echo and processed input.
inline constexpr DWORD ENABLE_PROCESSED_INPUT = 0x0001;
inline constexpr DWORD ENABLE_LINE_INPUT = 0x0002;
inline constexpr DWORD ENABLE_ECHO_INPUT = 0x0004;
inline constexpr DWORD line_mode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

// A screen position: X is the column, Y the row, both from 0 at the top left.
struct COORD {
    std::int16_t X;
    std::int16_t Y;
};

// A calendar date and time, eight 16-bit fields in this order.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// 100-nanosecond intervals since 1601-01-01 00:00:00, low half first.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Output.
HANDLE GetStdHandle(DWORD which);
BOOL WriteConsoleA(HANDLE output, const void* bytes, DWORD count, DWORD* written, void* reserved);
BOOL SetConsoleCursorPosition(HANDLE output, COORD position);
BOOL SetConsoleTextAttribute(HANDLE output, WORD attribute);

// Input.
BOOL ReadConsoleA(HANDLE input, void* buffer, DWORD requested, DWORD* delivered,
                  void* input_control);
BOOL GetConsoleMode(HANDLE input, DWORD* mode);
BOOL SetConsoleMode(HANDLE input, DWORD mode);
BOOL FlushConsoleInputBuffer(HANDLE input);

// Clock.
void GetSystemTime(SYSTEMTIME* utc);
void GetLocalTime(SYSTEMTIME* local);
BOOL SystemTimeToFileTime(const SYSTEMTIME* time, FILETIME* ticks);

// Process.
const char* GetCommandLineA();
void Sleep(DWORD milliseconds);
[[noreturn]] void ExitProcess(unsigned exit_code);

}  // namespace console80::platform
