// What the files of a terminal's layer share, POSIX's and WASI's alike: the
// files of this folder (the output buffer, the translation of text, the cursor
// and colour sequences, the tracked cursor, the input, the clock and the
// command line), and what each of those two platforms gives them from its own
// folder (marked "each platform's"). Only declarations, one small template and
// one small class live here; each definition has the file of its concern.
#pragma once

#include <cerrno>
#include <cstddef>
#include <ctime>

#include "platform/editing/line_drawing.h"
#include "platform/platform.h"
#include "platform/shared/characters.h"

namespace console80::platform::terminal {

// Retries a call that a signal interrupted.
template <typename Call>
auto RetryOnInterrupt(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

// Each platform's output_calls.cpp: one output call at a time. Every way into
// the output (an operation of platform.h, and FlushOutput, SettleCursor and
// FinishOutput) is an OutputCall. One that starts while another is in
// progress (a signal handler's, during the program's call) must leave the
// output alone: it holds what it asks for, whole, and the call in progress
// makes it as soon as its own work is done, in the order asked, and sends it
// out. All of them leave errno as they found it. Within a call, output goes
// through the functions below that are no call of their own (WriteText,
// Gather, SendGathered, PutCursorInPlace): FlushOutput or SettleCursor there
// would take itself for a handler's and do nothing.
class OutputCall {
public:
    OutputCall();
    ~OutputCall();
    OutputCall(const OutputCall&) = delete;
    OutputCall& operator=(const OutputCall&) = delete;
    bool Interrupts() const { return interrupts_; }

private:
    bool interrupts_;
    int saved_errno_;
};
void HoldText(int fd, const void* bytes, std::size_t count);
void HoldCursorMove(int fd, COORD position);
void HoldColour(int fd, WORD attribute);

// Each platform's writes.cpp: every byte written to fd, or as many as it
// takes; a refused write (closed pipe, full disk) is without effect and never
// ends the program.
void WriteAll(int fd, const char* bytes, std::size_t count);

// output.cpp: whether a handle is a terminal, the gathered output, and what a
// write of text does (WriteText: translated for a terminal and written out,
// or gathered). Gather adds bytes as they are; SendGathered writes out what
// is gathered; FlushOutput and FinishOutput are the calls that do it for the
// input side, a pause and the exit. ReleaseHeldText releases what the
// translation holds for the descriptor in use; true when it held anything.
bool IsTerminal(HANDLE handle);
void UseOutput(int fd);
void Gather(int fd, const char* bytes, std::size_t count);
void SendGathered();
void WriteText(int fd, const void* bytes, std::size_t count);
void FlushOutput();
bool ReleaseHeldText();
void FinishOutput();

// text_translation.cpp: bytes as a terminal must get them, and the start of a
// UTF-8 sequence that such a translation may hold back for the next text.
// ReleaseHeldLead sends what it holds to fd, before anything that is not text
// (as glyphs, or on a dumb terminal as it is); true when it held anything.
// terminal_kind.cpp: what kind of terminal the environment names (TERM, the
// locale's character set), read on first use; ReadTerminalEnvironment reads
// it again.
void GatherTranslated(int fd, const unsigned char* bytes, std::size_t count);
bool ReleaseHeldLead(int fd);
void ReadTerminalEnvironment();
bool TerminalIsDumb();
bool TerminalIsEightBit();
bool TerminalIsSt();
bool TerminalCutsRowsBelow();

// terminal_capabilities.cpp: what the terminal that TERM names does beyond
// what the layer asks of every terminal, by its terminfo entry or its kind.
struct TerminalCapabilities {
    bool inserts_and_deletes = false;  // ESC [ n @ and ESC [ n P within a row
    bool alternate_screen = false;     // ESC [ ? 1049 h and l
};
TerminalCapabilities CapabilitiesOfTerminal();

// terminal_text.cpp: text for a terminal, translated and written out at once;
// the start of every output operation on a terminal, which sends the colour
// again after a stop; how many there were; the terminal's width; its rows,
// 0 where it tells none (for an entry taller than the screen); what a
// cursor move and a colour change do.
void WriteForTerminal(int fd, const unsigned char* bytes, std::size_t count);
void BeginTerminalOutput(int fd);
unsigned long TerminalOutputCount();
int TerminalColumns(int fd);
int TerminalRows(int fd);
BOOL MoveTerminalCursor(int fd, COORD position);
BOOL SetTerminalColour(int fd, WORD attribute);
// The colour the layer last set, in which text now comes out: 7, the
// terminal's own, before any.
WORD TerminalColourInEffect();
// A clear of the whole screen erases without moving the cursor; the cursor is
// put where the blanks would have left it before anything else needs it there
// (SettleCursor is the call, PutCursorInPlace what it does).
void SettleCursor();
void PutCursorInPlace();

// cursor_column.cpp: where the layer's own output left the cursor on its row,
// on rows as wide as the terminal last said.
editing::RowPosition TrackedCursor();
void TrackCursorAt(editing::RowPosition position);
void TrackText(const unsigned char* bytes, std::size_t count);
void TrackWidth(int width);

// Each platform's terminal_mode.cpp: the terminal's mode for a console input
// mode, its size, and whether the process was continued after a stop since
// the last time this was asked. The terminal's size as it tells it; false
// when it tells none. What the terminal holds typed ahead and unread is
// thrown away.
void ApplyTerminalMode(int fd, DWORD mode);
bool AskTerminalSize(int fd, int* rows, int* columns);
void DiscardTypedAhead(int fd);
bool TakeContinued();

// Each platform's line_editor.cpp: lines edited in the layer, for a terminal
// whose own line mode cannot edit as the console does.
bool EditsLines(int fd);
bool TakeEditedLine(int fd);

// keys_ahead.cpp: the keys an edited line read from its terminal beyond what
// it took, which the next read of either kind takes first (TakeKeyAhead, -1
// when none is ahead); room for more after them, which AddKeysAhead makes
// theirs once read, as come now; a cursor position report taken out from
// among them (its row and column from 1, 0 while none has come), and the
// terminal's answer about itself (secondary device attributes). Only a byte
// just taken can be put back. A wait within a key counts from the moment its
// last byte taken came: KeyWaitLeft is what is left of `wait_ms` from then,
// and NextKeyCameWithin tells whether the next byte ahead came within it.
struct KeysRoom {
    unsigned char* bytes = nullptr;
    std::size_t size = 0;  // 0 when the keys ahead fill the room
};
KeysRoom RoomForKeys();
void AddKeysAhead(std::size_t count);
bool HasKeysAhead();
int TakeKeyAhead();
void PutBackKey(int byte);
void DropKeysAhead();
struct CursorReport {
    int row = 0;
    int column = 0;
};
CursorReport TakeCursorReport();
struct TerminalIdentity {
    bool answered = false;
    unsigned kind = 0;     // its first number: the kind of terminal it says it is
    unsigned version = 0;  // its second
};
TerminalIdentity TakeTerminalIdentity();
int KeyWaitLeft(int wait_ms);
bool NextKeyCameWithin(int wait_ms);

// Each platform's arguments.cpp: the process's arguments, each ended by a
// NUL, as many as fit in room; gives their length.
std::size_t ReadArguments(char* raw, std::size_t room);

// clock.cpp: the calendar record of a moment, `seconds` since 1970 and
// `nanoseconds`, in UTC or in the local zone.
enum class Zone { kUtc, kLocal };
void SystemTimeAt(std::time_t seconds, long nanoseconds, Zone zone, SYSTEMTIME* time);
// A deadline on the monotonic clock, which neither signals nor a change of the
// time of day move: a wait that a signal interrupts goes on to the same
// deadline, so that no number of signals lengthens or shortens it. The time
// left is rounded up to whole milliseconds, for poll, and is 0 once passed.
timespec DeadlineAfter(DWORD milliseconds);
int MillisecondsUntil(const timespec& deadline);
// The same for a given moment of that clock.
timespec DeadlineFrom(const timespec& now, DWORD milliseconds);
int MillisecondsBetween(const timespec& now, const timespec& deadline);

}  // namespace console80::platform::terminal
