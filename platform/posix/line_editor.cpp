// Only the terminal's side of line editing lives here: when the layer edits a
// line itself, the mode and the reads around the editor of
// platform/editing/line_editing.h, the drawing going out, and what the
// signals during the read ask of it. What the keys do and how the entry is
// drawn is portable; the keys read ahead live in keys_ahead.cpp.
//
// A terminal's canonical mode knows Backspace, Ctrl+U and Ctrl+W only: an
// arrow or Delete would put its escape sequence into the line. So where the
// console would edit, on a terminal (standard input a terminal, standard
// output the same one, TERM not "dumb", its mode as found canonical with
// echo), a line read takes keys in the mode of processed input alone: no
// canonical mode and no echo, the signal keys still on. The found mode comes
// back with TCSANOW, so nothing typed is lost.
//
// Keys typed before the read began are edited like the others: the terminal
// has echoed them where the cursor stood then, and the entry shows them again
// at the prompt. A line the terminal ended with Ctrl+D before the read began
// is held in the terminal's buffer behind a NUL, which is taken as Ctrl+D.
// Keys that come after Enter in the same read stay here, in order, for the
// next read of either kind; a flush of the input drops them too.
//
// A signal during the read gets the program's disposition as in a key read
// (terminal_mode.cpp); before an end or a stop the cursor goes below the
// entry (entry_leaving.cpp). When the process goes on, the entry is drawn
// again where the cursor then stands: at the start of the row after a stop
// (the shell has ended its line), after what a handler wrote if it wrote,
// and where it was after a continue without a stop; a resize draws it again
// at the new width, where the terminal's kind of resize has left its start
// (entry_resize.cpp). From the background nothing is drawn.

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/editing/line_editing.h"
#include "platform/posix/borrowed_signals.h"
#include "platform/posix/internal.h"
#include "platform/shared/control_sequences.h"

namespace console80::platform::posix {
namespace {

// What the signals did, kept until the process is in the foreground again.
struct PendingSignals {
    bool stopped = false;  // the entry left below, the shell's own line after it
    bool moved = false;    // a handler ran, or a continue came: the cursor may be elsewhere
    bool resized = false;
};

// The terminal's side of the line being edited: its terminal and settings,
// the width its entry was last laid out at, the count of output operations
// when it was last drawn (another count means a handler wrote since), and
// what signals asked of it since.
struct TerminalLine {
    int fd = -1;
    editing::Settings settings;
    int width = 80;
    unsigned long output_operations = 0;
    PendingSignals pending;
};
TerminalLine line;

// How long a terminal may take to say where its cursor is; one that never
// answers costs this once per handler that ran.
constexpr int cursor_report_wait_ms = 250;

void NoteSignalsSeen();

// Where the terminal's cursor stands, asked of the terminal itself (row and
// column from 0), or -1 and -1 when it does not say. Keys typed meanwhile stay
// ahead, and signals meanwhile are met after it.
CursorReport AskCursorPlace() {
    Gather(STDOUT_FILENO, "\x1b[6n", 4);
    SendGathered();
    const timespec deadline = DeadlineAfter(cursor_report_wait_ms);
    for (;;) {
        const CursorReport report = TakeCursorReport();
        if (report.column > 0) {
            return {report.row - 1, report.column - 1};
        }
        const Waited waited = WaitForKeys(deadline);
        if (waited == Waited::kTimedOut ||
            (waited == Waited::kReadable && ReadMoreKeys() == Read::kEnded)) {
            return {-1, -1};
        }
        if (waited == Waited::kSignalled) {
            NoteSignalsSeen();
        }
    }
}

int AskCursorColumn() { return AskCursorPlace().column; }

// A stop that came while the terminal was asked leaves the entry below, and
// the shell's lines after it: the entry is drawn again from column 0, at the
// width then, once the stop is met, and nothing is drawn where it stood.
bool StoppedMeanwhile() { return line.pending.stopped; }

// ------------------------------------------------------------- Drawing

void GatherDrawing(const char* bytes, std::size_t count) { Gather(STDOUT_FILENO, bytes, count); }

// What the editor drew goes out in one write, and the layer knows where the
// cursor stands, and how a signal's handler leaves the entry. Each drawing is
// one output call: what a signal's handler writes meanwhile goes out after
// it, whole.
void SendDrawing() {
    ReleaseHeldLead(STDOUT_FILENO);
    SendGathered();
    TrackCursorAt(editing::CursorPosition());
    line.output_operations = TerminalOutputCount();
    NoteEntryDrawn(editing::WhereDrawn());
}

int StartOfEntryAt(editing::RowPosition position, int width) {
    return position.wrap_pending ? width : position.column;
}

bool LibraryWroteSinceDrawing() { return TerminalOutputCount() != line.output_operations; }

// Where the library wrote since the last drawing (a handler of any signal, at
// once or held until the drawing was out), the whole entry is drawn again
// after it.
void DrawAnewIfWritten() {
    if (LibraryWroteSinceDrawing()) {
        line.width = TerminalColumns(STDOUT_FILENO);
        editing::DrawAnew(StartOfEntryAt(TrackedCursor(), line.width), line.width);
    }
}

// From the background nothing is drawn: the terminal belongs to another job.
void DrawChanges() {
    if (!InForeground()) {
        return;
    }
    const OutputCall call;
    BeginTerminalOutput(STDOUT_FILENO);
    DrawAnewIfWritten();
    editing::Draw();
    SendDrawing();
}

// A handler may have written after the last look for keys: the line break
// follows the entry drawn again.
void DrawLineBreak() {
    const OutputCall call;
    BeginTerminalOutput(STDOUT_FILENO);
    DrawAnewIfWritten();
    editing::DrawLineBreak();
    SendDrawing();
    NoteNoEntry();
}

// The entry drawn again from `column` (the width itself when a wrap is
// pending there), after everything the library wrote so far; the cursor
// stands where the drawing leaves it.
void DrawEntryAnewAt(int column, int width) {
    line.width = width;
    editing::DrawAnew(column, width);
    TrackCursorAt(editing::CursorPosition());
    line.output_operations = TerminalOutputCount();
}

// The column where the terminal says its cursor stands, or -1. It says the
// last column also when a wrap is pending there, as the library's own output
// knows.
int AnsweredColumn(int width) {
    const int column = AskCursorColumn();
    return column == width - 1 && TrackedCursor().wrap_pending ? width : column;
}

// Where a handler left the cursor, with the library or on its own: the
// terminal says. One that does not say is taken to stand where the library's
// own output left it; -1 when the library wrote nothing either.
int ColumnAfterHandler(int width) {
    const int column = AnsweredColumn(width);
    if (column >= 0 || !LibraryWroteSinceDrawing()) {
        return column;
    }
    const editing::RowPosition tracked = TrackedCursor();
    return tracked.wrap_pending ? width : tracked.column;
}

// Text the library wrote since the drawing stands over the entry or after
// it: the entry is drawn again after it, wherever the cursor went.
void AfterHandler(int width) {
    const editing::RowPosition drawn = editing::CursorPosition();
    const bool wrote = LibraryWroteSinceDrawing();
    const int column = ColumnAfterHandler(width);
    if (StoppedMeanwhile() || column < 0) {
        return;
    }
    if (wrote || column != StartOfEntryAt(drawn, width) || width != line.width) {
        DrawEntryAnewAt(column, width);
    }
}

// After a stop the shell has ended its line; CR makes sure of the column.
// What a handler wrote since (one of the continue, say) stands at the start
// of that row, and the entry follows it where the terminal says. Where it
// does not say, the library's own output is no guide: the handler may have
// written before the stop.
void AfterStop(int width) {
    int column = LibraryWroteSinceDrawing() ? AnsweredColumn(width) : 0;
    if (StoppedMeanwhile()) {
        return;
    }
    if (column <= 0) {
        Gather(STDOUT_FILENO, "\r", 1);
        column = 0;
    }
    DrawEntryAnewAt(column, width);
}

// A terminal that rewrapped its rows has the entry's start elsewhere: from
// there everything below is erased and the entry drawn again at the new
// width. A start it rewrapped into the rows above the screen is out of reach:
// its rewrap stands as the entry's layout. One that kept its rows, or did not
// say where its cursor went, gets the redraw from the rows as they were.
void AfterResize(int width) {
    const editing::DrawnRows rows = editing::WhereDrawn();
    const CursorReport place = AskCursorPlace();
    if (StoppedMeanwhile()) {
        return;
    }
    const ResizedRows resized = RowsAfterResize(rows, width, place.column);
    line.width = width;
    if (!resized.rewrapped) {
        editing::Resize(width);
    } else if (resized.rows_up > place.row) {
        editing::TakeRewrap(resized.start_column, width, resized.cursor, resized.pending);
        editing::Draw();
    } else {
        char move[64];
        std::size_t length = 0;
        move[length++] = '\r';
        length += PutMove(move + length, resized.rows_up, 'A');
        length += PutMove(move + length, resized.start_column, 'C');
        Gather(STDOUT_FILENO, move, length);
        Gather(STDOUT_FILENO, "\x1b[J", 3);
        editing::DrawAnew(resized.start_column, width);
    }
}

void NoteSignalsSeen() {
    const SignalsSeen seen = TakeSignalsSeen();
    line.pending.stopped = line.pending.stopped || seen.stopped;
    line.pending.moved = line.pending.moved || seen.continued || seen.handled;
    line.pending.resized = line.pending.resized || seen.resized;
}

// A continue without a stop (sent alone, or after a stop no handler sees)
// leaves the entry where it stands unless the terminal says the cursor went
// elsewhere. In the background nothing is drawn; the terminal stops the
// process as soon as it reads, and a continue into the foreground draws.
void RedrawAfterSignals(const PendingSignals& signals) {
    editing::SetScreenRows(TerminalRows(STDOUT_FILENO));
    const int width = TerminalColumns(STDOUT_FILENO);
    if (signals.stopped) {
        AfterStop(width);
    } else if (signals.moved) {
        AfterHandler(width);
    } else if (signals.resized && width != line.width) {
        AfterResize(width);
    }
}

bool AnySignalPending() {
    return line.pending.stopped || line.pending.moved || line.pending.resized;
}

// Signals that come while the terminal is asked where its cursor is are met
// after the ones before them.
void AfterSignals() {
    const OutputCall call;
    NoteSignalsSeen();
    if (!InForeground()) {
        return;
    }
    BeginTerminalOutput(STDOUT_FILENO);
    // The list of earlier entries closes: a stop left its alternate screen
    // already, with the bytes that leave the entry.
    editing::LeaveList(line.pending.stopped);
    while (AnySignalPending()) {
        const PendingSignals signals = line.pending;
        line.pending = PendingSignals{};
        RedrawAfterSignals(signals);
    }
    SendDrawing();
}

// The editor's next byte. Before it waits, the screen shows the entry as it
// stands, so a paste is drawn once, not key by key. The wait for the next key
// is a read of the terminal; the waits within a key have their deadline. A
// signal that comes just before the read is seen when it ends. After a
// continue, where the library's output left the cursor is no guide to where
// a handler's text ended: the signals are met first, and the terminal says.
int NextEditedByte(HANDLE, int wait_ms) {
    const timespec deadline = DeadlineAfter(wait_ms < 0 ? 0 : static_cast<DWORD>(wait_ms));
    while (!HasKeysAhead()) {
        if (!ContinueSeen()) {
            DrawChanges();
        }
        if (AnySignalSeen()) {
            AfterSignals();
            continue;
        }
        Read read = Read::kKeys;
        if (wait_ms < 0) {
            read = ReadMoreKeys();
        } else {
            const Waited waited = WaitForKeys(deadline);
            if (waited == Waited::kTimedOut) {
                return -1;
            }
            read = waited == Waited::kSignalled ? Read::kInterrupted : ReadMoreKeys();
        }
        if (read == Read::kEnded) {
            return -1;
        }
    }
    // A handler that ran during a read the system restarted (SA_RESTART) is
    // seen only now: before the key is taken, the entry is drawn after what
    // it wrote.
    if (LibraryWroteSinceDrawing()) {
        DrawChanges();
    }
    return TakeKeyAhead();
}

editing::Settings SettingsOf(const termios& mode) {
    editing::Settings found;
    const auto character = [&](int index) {
        const cc_t value = mode.c_cc[index];
        return value == _POSIX_VDISABLE ? static_cast<unsigned char>(0)
                                        : static_cast<unsigned char>(value);
    };
    found.erase = character(VERASE);
    found.kill = character(VKILL);
    found.word_erase = character(VWERASE);
    found.end_of_file = character(VEOF);
    found.utf8 = !TerminalIsEightBit();
    found.st_keys = TerminalIsSt();
    const TerminalCapabilities capabilities = CapabilitiesOfTerminal();
    found.inserts_and_deletes = capabilities.inserts_and_deletes;
    found.alternate_screen = capabilities.alternate_screen;
    found.newline_returns = (mode.c_oflag & OPOST) != 0 && (mode.c_oflag & ONLCR) != 0;
    return found;
}

bool SameTerminal(int input, int output) {
    struct stat in {};
    struct stat out {};
    return TerminalStatus(input, &in) == 0 && TerminalStatus(output, &out) == 0 &&
           S_ISCHR(in.st_mode) && S_ISCHR(out.st_mode) && in.st_rdev == out.st_rdev;
}

}  // namespace
}  // namespace console80::platform::posix

namespace console80::platform::terminal {

bool EditsLines(int fd) {
    termios mode{};
    return IsTerminal(STDOUT_FILENO) && !TerminalIsDumb() &&
           posix::SameTerminal(fd, STDOUT_FILENO) && posix::TerminalModeOf(fd, &mode) == 0 &&
           (mode.c_lflag & ICANON) != 0 && (mode.c_lflag & ECHO) != 0;
}

bool TakeEditedLine(int fd) {
    using namespace posix;
    termios found{};
    TerminalModeOf(fd, &found);
    line.settings = SettingsOf(found);
    line.fd = fd;
    line.width = TerminalColumns(STDOUT_FILENO);
    EnterLineEditingMode(fd);
    TakeSignalsSeen();
    BeginKeysAhead(fd, line.settings.end_of_file == 0 ? 0x04 : line.settings.end_of_file);
    line.output_operations = TerminalOutputCount();
    line.pending = PendingSignals{};
    editing::Begin(line.settings, StartOfEntryAt(TrackedCursor(), line.width), line.width,
                   GatherDrawing);
    editing::SetScreenRows(TerminalRows(STDOUT_FILENO));
    editing::ByteSource source{fd, NextEditedByte};
    const editing::Outcome outcome = editing::EditEntry(source);
    PutBackKey(source.held);
    if (outcome == editing::Outcome::kDone) {
        DrawLineBreak();
    }
    NoteNoEntry();
    ApplyTerminalMode(fd, line_mode);
    if (outcome != editing::Outcome::kDone) {
        return false;
    }
    editing::PresentEntry();
    return true;
}

}  // namespace console80::platform::terminal
