// A recording double of the platform operations. It keeps a list of every call
// with its arguments and bytes, and models a console screen buffer: cells of a
// character and an attribute, a cursor, CR and LF, wrap at the right edge and
// scrolling at the bottom. Reset() starts every test afresh, the library's
// console state included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace fake {

using console80::platform::COORD;
using console80::platform::DWORD;
using console80::platform::HANDLE;
using console80::platform::WORD;

// The handles GetStdHandle gives out: not 0 and 1, so a test sees which one the
// library passed. A handle is a number on POSIX and a pointer on Windows.
inline const HANDLE input_handle = reinterpret_cast<HANDLE>(std::intptr_t{0x51});
inline const HANDLE output_handle = reinterpret_cast<HANDLE>(std::intptr_t{0x52});

enum class Op {
    GetStdHandle,
    WriteConsole,
    SetCursorPosition,
    SetTextAttribute,
    ReadConsole,
    GetConsoleMode,
    SetConsoleMode,
    FlushInput,
    GetSystemTime,
    GetLocalTime,
    SystemTimeToFileTime,
    GetCommandLine,
    Sleep,
};

struct Call {
    Op op;
    HANDLE handle{};
    DWORD number = 0;                  // which handle, count, requested, mode or milliseconds
    std::string bytes;                 // WriteConsole: the bytes; ReadConsole: those delivered
    COORD position{};                  // SetCursorPosition
    WORD attribute = 0;                // SetTextAttribute
    const void* count_word = nullptr;  // WriteConsole / ReadConsole: the out word
    bool reserved_null = true;         // WriteConsole / ReadConsole: the last argument
    bool direction_flag = false;       // x86: the direction flag was set at the call
    bool aligned_stack = true;  // x86 System V: the stack as aligned as the C convention has it
};

struct Cell {
    char character = ' ';
    WORD attribute = 0x07;
};

class Screen {
public:
    Screen(int width, int height);
    void Write(std::string_view bytes);
    bool MoveCursor(COORD position);
    void SetAttribute(WORD attribute) { attribute_ = attribute; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    const Cell& At(int row, int column) const { return cells_[Index(row, column)]; }
    std::string Row(int row) const;  // the characters of a row, trailing blanks trimmed
    std::string Text() const;        // all rows, each ended by '\n'
    COORD Cursor() const { return cursor_; }
    WORD Attribute() const { return attribute_; }

private:
    std::size_t Index(int row, int column) const;
    void PutCell(char character);
    void LineFeed();

    int width_;
    int height_;
    std::vector<Cell> cells_;
    COORD cursor_{0, 0};
    WORD attribute_ = 0x07;
};

// Starts afresh: no calls, a blank screen of the given size with the cursor home,
// nothing typed, and the library's console state all zero.
void Reset(int width = 80, int height = 25);

const std::vector<Call>& Calls();
std::vector<Call> CallsOf(Op op);
// Every byte written, in order.
std::string Output();
Screen& TheScreen();

// ---------------------------------------------------------------- Clock

void SetSystemTime(const console80::platform::SYSTEMTIME& utc);
void SetLocalTime(const console80::platform::SYSTEMTIME& local);

// -------------------------------------------------------------- Process

void SetCommandLine(std::string command_line);

// ---------------------------------------------------------------- Input
// (the keyboard model lives in fake_input.cpp; fake_delivery.h is the other
// keyboard, under the layer's own delivery, with a fake clock)
//
// A console keyboard. In line mode (the mode at start) a read waits for a whole
// line and echoes it onto the screen as it is typed: Backspace ('\b') takes back
// the last character, Enter ('\r') echoes CR LF. The line is presented as its
// characters and CR LF; a read delivers at most the count requested and the
// rest stays pending, served at once and without echo to the next read. Without
// ENABLE_LINE_INPUT a read takes one key, echoes nothing, and Enter is 13.
// The echo shows on the screen only, not in Output().

// Keys typed before the program reads: they wait in the input buffer, and a
// flush discards them, as it discards a pending rest.
void TypeAhead(std::string_view keys);
// Keys the user types once the program waits: each call is one burst, which
// reaches the input buffer only when a read finds too little there. When no
// burst is left the input has ended: the keys still waiting make a last line,
// and after them a read delivers 0.
void WillType(std::string_view keys);
// The input mode as last set (line input, echo and processed input at start),
// for either keyboard; ResetInputMode sets it back.
DWORD InputMode();
void ResetInputMode();
// The presented rest of a line that the last read left pending.
std::string PendingRest();
// Keys waiting in the input buffer and bursts not yet typed, in order.
std::string UnreadKeys();

// For the double's own files: records a call of the platform, and gives a
// recorded one again (calls recorded since may have moved it).
Call& RecordCall(Op op, HANDLE handle, DWORD number);
Call& RecordedCall(std::size_t index);
// Shows bytes on the modelled screen without recording a write: the echo.
void EchoToScreen(std::string_view bytes);

}  // namespace fake
