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

}  // namespace console80::platform::posix
