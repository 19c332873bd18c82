// Only what the signals that come during a line's edit ask of its entry
// lives here: noted as they are seen, then met before the next key is taken,
// each on the screen that the drawing for the ones before left. The entry is
// drawn again where the cursor then stands: at the start of the row after a
// stop (the shell has ended its line), after what a handler wrote if it
// wrote, where the terminal's way with its rows left its start after a
// resize (entry_resize.cpp), and where it was after a continue without a
// stop. The terminal is asked where its cursor went, and where that cannot
// tell its way with its rows, what it is.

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
    bool shortened = false;  // the screen grew shorter
};

PendingSignals pending;

// How long a terminal may take to say where its cursor is; one that never
// answers costs this once per handler that ran.
constexpr int cursor_report_wait_ms = 250;

void NoteSignalsSeen();

// What the terminal answers to `question`, which ends with a question about
// its cursor: where that stands (row and column from 0), or -1 and -1 when
// it does not say. Keys typed meanwhile stay ahead, with the moments they
// came, and signals meanwhile are met after it.
CursorReport AskAbout(const char* question, std::size_t length) {
    Gather(STDOUT_FILENO, question, length);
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

CursorReport AskCursorPlace() { return AskAbout("\x1b[6n", 4); }

// What the terminal says of its way with its rows at a resize: asked once,
// where the cursor's answer cannot tell it. A terminal answers in order: its
// answer about itself (secondary device attributes), where it gives one, has
// come once the cursor's place has. One that did not answer at all is asked
// again at the next resize.
struct TerminalWay {
    bool told = false;
    ResizeWay way = ResizeWay::kUnknown;
};
TerminalWay terminal_way;

void AskTerminalWay() {
    if (AskAbout("\x1b[>c\x1b[6n", 8).column >= 0) {
        terminal_way.told = true;
        terminal_way.way = ResizeWayOf(TakeTerminalIdentity());
    }
}

// A stop that came while the terminal was asked leaves the entry below, and
// the shell's lines after it: the entry is drawn again from column 0, at the
// width then, once the stop is met, and nothing is drawn where it stood.
bool StoppedMeanwhile() { return pending.stopped; }

// Where the cursor is, asked again after each resize that comes while the
// terminal is asked (an answer that a resize overtook may be of either
// size), and the width at the last question. Whether a resize came is kept
// in `resized`. False when a stop came meanwhile.
bool AskSettled(int* width, CursorReport* place, bool* resized) {
    do {
        *resized = *resized || pending.resized;
        pending.resized = false;
        *width = TerminalColumns(STDOUT_FILENO);
        *place = AskCursorPlace();
        if (StoppedMeanwhile()) {
            return false;
        }
    } while (pending.resized);
    return true;
}

// The column the terminal answered, or the width where the library's own
// text left a wrap pending after the last column, which an answer does not
// tell.
int ColumnAfterText(int answered, int width) {
    const editing::RowPosition tracked = TrackedCursor();
    const bool after_full_row =
        LibraryWroteSinceDrawing() && tracked.wrap_pending && tracked.column == width - 1;
    return after_full_row && answered == width - 1 ? width : answered;
}

// After a stop the shell has ended its line; CR makes sure of the column.
// What a handler wrote since (one of the continue, say) stands at the start
// of that row, and the entry follows it where the terminal says. Where it
// does not say, the library's own output is no guide: the handler may have
// written before the stop.
void AfterStop() {
    int width = TerminalColumns(STDOUT_FILENO);
    int column = 0;
    if (LibraryWroteSinceDrawing()) {
        CursorReport place;
        bool resized = false;
        if (!AskSettled(&width, &place, &resized)) {
            return;
        }
        column = ColumnAfterText(place.column, width);
    }
    if (column <= 0) {
        Gather(STDOUT_FILENO, "\r", 1);
        column = 0;
    }
    SetEntryWidth(width);
    editing::DrawAnew(column, width);
}

// A handler may have written, with the library or on its own: the terminal
// says where its cursor went, and the entry is drawn again there after the
// library's text, or where the cursor went elsewhere. One that does not say
// is taken to stand where the library's own output left it. A resize that
// came meanwhile, after a handler that wrote nothing, is met as a resize.
void AfterHandler() {
    const editing::RowPosition drawn = editing::CursorPosition();
    int width = 0;
    CursorReport place;
    bool resized = false;
    if (!AskSettled(&width, &place, &resized)) {
        return;
    }
    const bool written = LibraryWroteSinceDrawing();
    if (resized && !written) {
        pending.resized = true;
        return;
    }
    int column = ColumnAfterText(place.column, width);
    if (column < 0 && !written) {
        return;
    }
    if (column < 0) {
        column = StartOfEntryAt(TrackedCursor(), width);
    }
    if (written || column != drawn.column || width != EntryWidth()) {
        SetEntryWidth(width);
        DrawAnewAfterText(column, width);
    }
}

// Where the cursor went after the last resize, and where the answer cannot
// tell the terminal's way with its rows, what the terminal is.
bool AskAfterResizes(int* width, CursorReport* place) {
    bool resized = true;
    do {
        if (!AskSettled(width, place, &resized)) {
            return false;
        }
        if (!terminal_way.told && AnswerNeedsIdentity(editing::WhereDrawn(), *width, *place)) {
            AskTerminalWay();
            if (StoppedMeanwhile()) {
                return false;
            }
        }
    } while (pending.resized);
    return true;
}

// A terminal that laid its rows out anew has the entry's start elsewhere:
// from there everything below is erased and the entry drawn again at the new
// width. A start it rewrapped into the rows above the screen is out of reach:
// its rewrap stands as the entry's layout. One that kept its rows, or did not
// say where its cursor went, gets the redraw from the rows as they were.
void AfterResize() {
    int width = 0;
    CursorReport place;
    if (!AskAfterResizes(&width, &place)) {
        return;
    }
    const ResizedRows resized =
        RowsAfterResize(editing::WhereDrawn(), width, place, terminal_way.way);
    SetEntryWidth(width);
    if (!resized.rewrapped) {
        editing::Resize(width);
    } else if (resized.start_above_screen) {
        editing::TakeRewrap(resized.start_column, width, resized.cursor, resized.pending);
        editing::Draw();
    } else {
        char move[64];
        std::size_t length = 0;
        move[length++] = '\r';
        if (resized.rows_up < 0) {
            move[length++] = '\n';
        }
        length += PutMove(move + length, resized.rows_up > 0 ? resized.rows_up : 0, 'A');
        length += PutMove(move + length, resized.start_column, 'C');
        Gather(STDOUT_FILENO, move, length);
        Gather(STDOUT_FILENO, "\x1b[J", 3);
        editing::DrawAnew(resized.start_column, width);
    }
}

// rxvt keeps the top rows of a screen made lower, as entry_resize.cpp says:
// the entry is drawn again where the cut reached it, in its place or below.
void AfterRowsCut(bool resized) {
    int width = 0;
    CursorReport place;
    if (!AskSettled(&width, &place, &resized)) {
        return;
    }
    const int height = TerminalRows(STDOUT_FILENO);
    const bool changed = resized || width != EntryWidth();
    SetEntryWidth(width);
    switch (RowsAfterCut(editing::WhereDrawn(), height, place, changed)) {
        case CutRows::kUntouched: break;
        case CutRows::kInPlace: editing::Resize(width); break;
        case CutRows::kBelow:
            Gather(STDOUT_FILENO, "\r\n\x1b[J", 5);
            editing::DrawAnew(0, width);
            break;
    }
}

void NoteSignalsSeen() {
    const SignalsSeen seen = TakeSignalsSeen();
    pending.stopped = pending.stopped || seen.stopped;
    pending.moved = pending.moved || seen.continued || seen.handled;
    pending.resized = pending.resized || seen.resized;
    pending.shortened = pending.shortened || seen.shortened;
}

// After a stop the entry is drawn on the shell's next line, or after what a
// handler wrote there. A handler's text (met now where the system restarted
// the read after it) has the entry drawn after it, at the width then. A
// resize (a change of the width, also one that a later resize took back)
// draws the entry again where the terminal's way with its rows left it, also
// where a continue or a handler that wrote nothing came with it. A continue without
// a stop (sent alone, or after a stop no handler sees) leaves the entry where
// it stands unless the terminal says the cursor went elsewhere. In the
// background nothing is drawn; the terminal stops the process as soon as it
// reads, and a continue into the foreground draws.
void RedrawAfterSignals(const PendingSignals& signals) {
    editing::SetScreenRows(TerminalRows(STDOUT_FILENO));
    if (signals.stopped) {
        AfterStop();
    } else if (LibraryWroteSinceDrawing()) {
        AfterHandler();
    } else if (signals.shortened && TerminalCutsRowsBelow()) {
        AfterRowsCut(signals.resized);
    } else if (signals.resized) {
        AfterResize();
    } else if (signals.moved) {
        AfterHandler();
    }
}

bool AnySignalPending() {
    return pending.stopped || pending.moved || pending.resized || pending.shortened;
}

// Signals that come while the terminal is asked where its cursor is are met
// after the ones before them, each on the screen that the drawing for the
// ones before left.
}  // namespace

void ForgetSignals() {
    TakeSignalsSeen();
    pending = PendingSignals{};
}

void MeetSignals() {
    const OutputCall call;
    NoteSignalsSeen();
    if (!InForeground()) {
        return;
    }
    BeginTerminalOutput(STDOUT_FILENO);
    // The list of earlier entries closes: a stop left its alternate screen
    // already, with the bytes that leave the entry.
    editing::LeaveList(pending.stopped);
    while (AnySignalPending()) {
        const PendingSignals signals = pending;
        pending = PendingSignals{};
        RedrawAfterSignals(signals);
        SendDrawing();
    }
    SendDrawing();
}

}  // namespace console80::platform::posix
