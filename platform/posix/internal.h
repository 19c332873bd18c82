// What the POSIX files of the platform layer share: the retry of interrupted
// calls, deadlines for waits, one output call at a time, the terminal test,
// the output buffer's entry points, the terminal translation that the buffer
// defers to, and the way into the terminal's mode.
// Only declarations, one small template and one small class live here; each definition has the
// file of its concern.
#pragma once

#include <cerrno>
#include <cstddef>
#include <ctime>

#include "platform/editing/characters.h"
#include "platform/editing/line_drawing.h"
#include "platform/platform.h"

struct stat;
struct termios;

namespace console80::platform::posix {

// The console input mode at start: line input, echo and processed input.
inline constexpr DWORD line_mode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

// Retries a call that a signal interrupted.
template <typename Call>
auto RetryOnInterrupt(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

// output_calls.cpp: one output call at a time. Every way into the output (an
// operation of platform.h, and FlushOutput, SettleCursor and FinishOutput) is
// an OutputCall. One that starts while another is in progress (a signal
// handler's, during the program's call) must leave the output alone: it holds
// what it asks for, whole, and the call in progress makes it as soon as its own
// work is done, in the order asked, and sends it out. All of them leave
// errno as they found it. Within a call, output goes through the functions
// below that are no call of their own (WriteText, Emit, SendGathered,
// PutCursorInPlace): FlushOutput or SettleCursor there would take itself for
// a handler's and do nothing.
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

// output.cpp: whether a handle is a terminal, the gathered output, and what a
// write of text does (WriteText: translated for a terminal and written out,
// or gathered). SendGathered writes out what is gathered; FlushOutput and
// FinishOutput are the calls that do it for the input side, a pause and the
// exit. ReleaseHeldText releases what the translation holds for the
// descriptor in use; true when it held anything.
bool IsTerminal(HANDLE handle);
void UseOutput(int fd);
// writes.cpp: every byte written to fd, or as many as it takes; a refused write
// (closed pipe, full disk) is without effect and never ends the program.
void WriteAll(int fd, const char* bytes, std::size_t count);
void Emit(int fd, const char* bytes, std::size_t count);
void SendGathered();
void WriteText(int fd, const void* bytes, std::size_t count);
void FlushOutput();
bool ReleaseHeldText();
void FinishOutput();

// text_translation.cpp: bytes as a terminal must get them, and the start of a
// UTF-8 sequence that such a translation may hold back for the next text.
// ReleaseHeldLead sends what it holds to fd, before anything that is not text
// (as glyphs, or on a dumb terminal as it is); true when it held anything.
// What kind of terminal the environment names (TERM, the locale's character
// set) is read on first use; ReadTerminalEnvironment reads it again.
void EmitTranslated(int fd, const unsigned char* bytes, std::size_t count);
bool ReleaseHeldLead(int fd);
void ReadTerminalEnvironment();
bool TerminalIsDumb();
bool TerminalIsEightBit();

// terminal_text.cpp: text for a terminal, translated and written out at once;
// the start of every output operation on a terminal, which sends the colour
// again after a stop; how many there were; the terminal's width; what a
// cursor move and a colour change do.
void EmitForTerminal(int fd, const unsigned char* bytes, std::size_t count);
void BeginTerminalOutput(int fd);
unsigned long TerminalOutputCount();
int TerminalColumns(int fd);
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

// terminal_mode.cpp: the terminal's mode for a console input mode, its size,
// and whether the process was continued after a stop since the last time this
// was asked.
// Line editing reads keys in the mode of processed input alone, and watches
// the terminal's size meanwhile (borrowed_signals.h).
void ApplyTerminalMode(int fd, DWORD mode);
void EnterLineEditingMode(int fd);
// The terminal's size as it tells it; false when it tells none. What the
// terminal holds typed ahead and unread is thrown away.
bool AskTerminalSize(int fd, int* rows, int* columns);
void DiscardTypedAhead(int fd);
bool TakeContinued();

// line_editor.cpp: lines edited in the layer, for a terminal whose own line
// mode cannot edit as the console does.
// LeaveEditedEntry, for a signal's handler just before the end of the process
// or a stop: the cursor to column 0 below the entry being edited, if there is
// one and the process is in the terminal's foreground.
bool EditsLines(int fd);
bool TakeEditedLine(int fd);
void LeaveEditedEntry();

// keys_ahead.cpp: the keys an edited line reads from its terminal, `fd`, which
// the next read of either kind takes first (TakeKeyAhead, -1 when none is
// ahead); a read of more (waiting until a key or a signal), a wait within a
// key to a deadline, and a cursor position report taken out from among them
// (its row and column from 1, 0 while none has come). The keys the terminal held when
// the line began have their NUL taken as `end_of_file`.
void BeginKeysAhead(int fd, unsigned char end_of_file);
enum class Read { kKeys, kInterrupted, kEnded };
Read ReadMoreKeys();
enum class Waited { kReadable, kTimedOut, kSignalled };
Waited WaitForKeys(const timespec& deadline);
bool HasKeysAhead();
struct CursorReport {
    int row = 0;
    int column = 0;
};
CursorReport TakeCursorReport();
void PutBackKey(int byte);
int TakeKeyAhead();
void DropKeysAhead();

// terminal_calls.cpp: the system's calls on the terminal that the line
// editor's files make (read, write, ioctl FIONREAD, the foreground check,
// fstat, tcgetattr), as the system gives them; WaitTerminal, pselect on one
// descriptor, is in borrowed_signals.h. A test links its own file in place of
// this one.
long ReadTerminal(int fd, void* bytes, std::size_t count);
long WriteTerminal(int fd, const void* bytes, std::size_t count);
int TerminalBytesWaiting(int fd, int* count);
bool OwnGroupInForeground(int fd);
int TerminalStatus(int fd, struct stat* status);
int TerminalModeOf(int fd, termios* mode);

// arguments.cpp: the process's arguments, each ended by a NUL, as many as
// fit in room; gives their length.
std::size_t ReadArguments(char* raw, std::size_t room);

// entry_leaving.cpp: whether the process is in the terminal's foreground, and
// the bytes that LeaveEditedEntry writes, made ready after each drawing of an
// entry (`rows` as editing::WhereDrawn gives them) and dropped once none is
// drawn.
// CursorSequence: ESC [ count final into `bytes` (room for 24), nothing for
// a count of 0 or less; gives its length.
bool InForeground();
std::size_t CursorSequence(long count, char final, char* bytes);
void NoteEntryDrawn(const editing::DrawnRows& rows);
void NoteNoEntry();

// entry_resize.cpp: what a change of the terminal's width to `width` did to
// the entry drawn as `rows` (at the old width), told by the column (from 0)
// the terminal then says its cursor is in, -1 when it did not say. When the
// terminal rewrapped its rows, the entry's start is `rows_up` rows above the
// cursor, in `start_column`; otherwise the rows stayed where they were.
// The cursor then stands at `cursor`, counted from column 0 of the entry's
// first row at the new width, with a wrap pending before it when `pending`.
struct ResizedRows {
    bool rewrapped = false;
    long rows_up = 0;
    int start_column = 0;
    long cursor = 0;
    bool pending = false;
};
ResizedRows RowsAfterResize(const editing::DrawnRows& rows, int width, int column);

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

}  // namespace console80::platform::posix
