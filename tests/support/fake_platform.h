// A recording double of the platform operations. It keeps a list of every call
// with its arguments and bytes, and models a console screen buffer: cells of a
// character and an attribute, a cursor, CR and LF, wrap at the right edge and
// scrolling at the bottom. Reset() starts every test afresh, the library's
// console state included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/shared/terminal_settings.h"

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
// (the keyboard lives in fake_input.cpp)
//
// The keyboard's bytes arrive at set moments of a fake clock, so that pauses
// are part of the input. The clock moves on only while a read waits: to the
// moment the next byte arrives, or by the whole wait when none comes within
// it. The input ends at the end of the schedule. Every kind of input reaches
// the library through the layer's own delivery (platform/shared/delivery.h):
// a read delivers at most the count requested and the rest stays pending,
// served at once and without echo to the next read.
//
// A console (the kind at start) edits its lines itself: in line mode a read
// waits for a whole line and echoes it onto the screen as it is typed,
// Backspace ('\b') taking back the last character, Enter ('\r') echoing CR
// LF; the line is presented as its characters and CR LF, and a line that the
// end of input cuts short is a line all the same. Without ENABLE_LINE_INPUT a
// read takes one key, echoes nothing, and Enter is 13. The echo shows on the
// screen only, not in Output().
//
// From a pipe, lines are read as the layer reads a script (each echoed
// through WriteConsoleA) and keys as its bytes, LF as Enter. From a terminal,
// a line read is edited by the layer's line editor, starting at the screen's
// cursor, its drawing kept apart from the screen (EditorDrawing) and its
// finished entry echoed onto the screen as the console shows it; a key read
// decodes the terminal's keys. A flush drops the pending rest, and on a
// console or a terminal the bytes that have arrived; what a script has read
// ahead stays, like the pipe's unread bytes.

enum class InputKind { kConsole, kPipe, kTerminal };

struct InputSetup {
    InputKind kind = InputKind::kConsole;
    // A pipe gives at most this many bytes per read; 0 for all that arrived.
    std::size_t read_limit = 0;
    // A terminal's editing characters and character set.
    console80::editing::Settings settings;
};

// Starts the input afresh: nothing scheduled, the clock at 0, line mode, and
// nothing taken in by the layer. Reset() does it with the default setup.
void UseInput(const InputSetup& setup);
// Bytes that arrive at the schedule's current moment.
void Arrive(std::string_view bytes);
// The bytes scheduled after this arrive `milliseconds` later.
void Pause(long milliseconds);
// The fake clock: milliseconds since the input started.
long Now();
// How many scheduled bytes the layer has not read yet.
std::size_t BytesUnread();
// Everything the line editor drew since the input started.
const std::string& EditorDrawing();

// Keys typed before the program reads: they have arrived, and a flush
// discards them, as it discards a pending rest.
void TypeAhead(std::string_view keys);
// Keys the user types once the program waits: each call is one burst, which
// arrives a moment after the keys scheduled before it, so that it reaches the
// input only when a read finds too little there. When no burst is left the
// input has ended: the keys still waiting make a last line, and after them a
// read delivers 0.
void WillType(std::string_view keys);
// The input mode as last set (line input, echo and processed input at start);
// ResetInputMode sets it back.
DWORD InputMode();
void ResetInputMode();
// The presented rest of a line that the last read left pending.
std::string PendingRest();
// Keys not yet read, in order.
std::string UnreadKeys();

// For the double's own files: records a call of the platform, and gives a
// recorded one again (calls recorded since may have moved it).
Call& RecordCall(Op op, HANDLE handle, DWORD number);
Call& RecordedCall(std::size_t index);
// Shows bytes on the modelled screen without recording a write: the echo.
void EchoToScreen(std::string_view bytes);

}  // namespace fake
