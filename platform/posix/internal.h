// What the POSIX files of the platform layer share beyond a terminal's layer
// (platform/terminal/internal.h, whose names they use as their own): the
// line editor's terminal side, its keys and waits, the way an entry is left
// before a stop or an end, the decision after a resize, and the system's
// calls on the terminal. Only declarations live here; each definition has the
// file of its concern.
#pragma once

#include <cstddef>
#include <ctime>

#include "platform/editing/line_drawing.h"
#include "platform/terminal/internal.h"

struct stat;
struct termios;

namespace console80::platform::posix {

using namespace terminal;

// terminal_mode.cpp: line editing reads keys in the mode of processed input
// alone, and watches the terminal's size meanwhile (borrowed_signals.h).
void EnterLineEditingMode(int fd);

// key_waits.cpp: the reads of the keys ahead from the edited line's terminal,
// `fd` (waiting until a key or a signal), and a wait within a key to a
// deadline. The keys the terminal held when the line began have their NUL
// taken as `end_of_file`.
void BeginKeysAhead(int fd, unsigned char end_of_file);
enum class Read { kKeys, kInterrupted, kEnded };
Read ReadMoreKeys();
enum class Waited { kReadable, kTimedOut, kSignalled };
Waited WaitForKeys(const timespec& deadline);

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

// line_editor.cpp: the line being edited, for the signals' redraws: the
// width its entry was last laid out at; whether the library wrote (a
// handler's text) since its last drawing; the drawing gathered since then
// sent out in one write, the cursor tracked and the way below the entry made
// ready; the column an entry starts at where the cursor stands at
// `position` (the width when a wrap is pending); and the entry drawn whole
// from `start`, where the cursor stands after a text that went over it, what
// stands after the cursor erased.
int EntryWidth();
void SetEntryWidth(int width);
bool LibraryWroteSinceDrawing();
void SendDrawing();
int StartOfEntryAt(editing::RowPosition position, int width);
void DrawAnewAfterText(int start, int width);

// entry_signals.cpp: what the signals seen during a line's edit ask of its
// entry, forgotten as the line begins and met (in the foreground) before
// the next key is taken: the entry drawn again where they left it.
void ForgetSignals();
void MeetSignals();

// entry_leaving.cpp: whether the process is in the terminal's foreground; the
// bytes that LeaveEditedEntry writes, made ready after each drawing of an
// entry (`rows` as editing::WhereDrawn gives them) and dropped once none is
// drawn; and LeaveEditedEntry itself, for a signal's handler just before the
// end of the process or a stop: the cursor to column 0 below the entry being
// edited, if there is one and the process is in the terminal's foreground.
bool InForeground();
void NoteEntryDrawn(const editing::DrawnRows& rows);
void NoteNoEntry();
void LeaveEditedEntry();

// entry_resize.cpp: what a change of the terminal's width to `width` did to
// the entry drawn as `rows` (at the old width), told by where (from 0) the
// terminal then says its cursor is, a column of -1 when it did not say, and
// by the terminal's way with its rows, where its answer about itself told it.
// When the terminal laid the rows out anew, the entry's start is `rows_up`
// rows above the cursor (-1: on the row below it), in `start_column`, and
// everything from there on is the old entry's; otherwise the rows stayed
// where they were. The cursor then stands at `cursor`, counted from column 0
// of the entry's first row at the new width, with a wrap pending before it
// when `pending`. A start above the screen is out of a move's reach.
// The terminal's way with its rows comes from its answer about itself, where
// it gave one that names a terminal measured. AnswerNeedsIdentity: the
// answer fits two ways that put the entry's start apart (a terminal that
// kept its rows and konsole's, or one that rewrapped them), which only the
// terminal's answer about itself tells.
enum class ResizeWay : unsigned char { kUnknown, kKeepsRows, kRewraps, kCursorToLinesStart };
ResizeWay ResizeWayOf(const TerminalIdentity& identity);
bool AnswerNeedsIdentity(const editing::DrawnRows& rows, int width, CursorReport place);
struct ResizedRows {
    bool rewrapped = false;
    long rows_up = 0;
    int start_column = 0;
    long cursor = 0;
    bool pending = false;
    bool start_above_screen = false;
};
ResizedRows RowsAfterResize(const editing::DrawnRows& rows, int width, CursorReport place,
                            ResizeWay way);
// And what a screen made lower by rxvt, which keeps its top rows, cuts those
// below and holds the cursor on the new last row in its column, did to the
// entry drawn as `rows`: told by where (from 0) the cursor then is on a
// screen of `height` rows, and by whether the width changed too. Untouched,
// or to be drawn again from its start in its place, or (the cursor on the
// last row, where the cut may have brought earlier output under it) from
// column 0 of a row of its own below.
enum class CutRows : unsigned char { kUntouched, kInPlace, kBelow };
CutRows RowsAfterCut(const editing::DrawnRows& rows, int height, CursorReport place,
                     bool width_changed);

}  // namespace console80::platform::posix
