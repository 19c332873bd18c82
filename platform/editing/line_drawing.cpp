// Only the drawing of the entry lives here: which cells of the screen differ
// from the entry, what is written and erased, and where the cursor is left.
// Where the entry's characters stand lives in entry_layout.cpp, the moves by
// the fewest bytes in screen_moves.cpp, the entry and its edits in
// line_editing.cpp.
//
// A drawing writes only the cells that differ, and blanks or erases what the
// entry no longer covers, whichever takes fewer bytes.

#include "platform/editing/line_drawing.h"

#include <cstring>

#include "platform/editing/entry_layout.h"
#include "platform/editing/screen_moves.h"

namespace console80::editing {
namespace drawing {

Extent EntryExtent() {
    Cells cells = EntryCells();
    Extent extent;
    for (;;) {
        const long position = cells.Position();
        const Cell cell = cells.Next();
        if (cell.kind == CellKind::kNone) {
            extent.end = position;
            break;
        }
        // The first cell of the character at the cursor, or of the one after
        // it where it takes no cell (a tab in the last column).
        if (extent.edit_point < 0 && cell.offset >= state.entry->cursor &&
            !(cell.before_character && cell.offset == state.entry->cursor)) {
            extent.edit_point = position;
        }
    }
    if (extent.edit_point < 0) {
        extent.edit_point = extent.end;
    }
    return extent;
}

// ------------------------------------------------------------- Drawing

void WriteCells(long from, long to) {
    Cells cells = EntryCells();
    while (cells.Position() < from) {
        cells.Next();
    }
    char run[256];
    std::size_t used = 0;
    const auto flush = [&] {
        if (used > 0) state.out(run, used);
        used = 0;
    };
    long at = from;
    bool last_wide = false;
    for (Cell cell = cells.Next();
         cell.kind != CellKind::kNone && (at < to || cell.kind == CellKind::kCovered);
         cell = cells.Next(), ++at) {
        last_wide = cell.kind == CellKind::kCovered;
        if (used + (cell.length > 1 ? cell.length : 1) > sizeof run) flush();
        if (cell.kind == CellKind::kCharacter && cell.length > sizeof run) {
            state.out(reinterpret_cast<const char*>(cell.bytes),
                      cell.length);  // a base with many marks
        } else if (cell.kind == CellKind::kCharacter) {
            std::memcpy(run + used, cell.bytes, cell.length);
            used += cell.length;
        } else if (cell.kind == CellKind::kBlank) {
            run[used++] = ' ';
        }
    }
    flush();
    const bool pending = at % state.shown.width == 0 && at > from;
    SetCursor(at, pending, pending && last_wide);
}

namespace {

// Blanks from the cursor over `count` cells.
void WriteBlanks(long count) {
    char blanks[64];
    std::memset(blanks, ' ', sizeof blanks);
    for (long left = count; left > 0;) {
        const long part =
            left < static_cast<long>(sizeof blanks) ? left : static_cast<long>(sizeof blanks);
        state.out(blanks, static_cast<std::size_t>(part));
        left -= part;
    }
    const long end = state.shown.cursor + count;
    SetCursor(end, count > 0 && end % state.shown.width == 0);
}

// Erasing [from, to) row by row without moving along it, from `from`
// itself: ESC [ K where the cells reach a row's end, ESC [ n X where they end
// within it, LF from one row to the next. Any number of rows; one row's bytes
// at a time, so that no buffer limits it.
Bytes ErasingRow(long from, long to, long at) {
    Bytes erase;
    if (at != from) {
        erase.Add(LineDown());
    }
    const long row_end = (RowOf(at) + 1) * state.shown.width;
    if (to >= row_end) {
        erase.Add("\x1b[K", 3);
    } else {
        erase.AddSequence(static_cast<unsigned>(to - at), 'X');
    }
    return erase;
}

long NextRowStart(long at) { return (RowOf(at) + 1) * state.shown.width; }

std::size_t ErasingLength(long from, long to) {
    std::size_t length = 0;
    for (long at = from; at < to; at = NextRowStart(at)) {
        length += ErasingRow(from, to, at).length;
    }
    return length;
}

void SendErasing(long from, long to) {
    for (long at = from; at < to; at = NextRowStart(at)) {
        SendBytes(ErasingRow(from, to, at));
    }
}

// About what the way back over `count` blanks costs: BS each, or ESC [ n D.
std::size_t WayBackOver(long count) {
    if (count <= 3) return static_cast<std::size_t>(count);
    return count < 10 ? 4 : count < 100 ? 5 : 6;
}

}  // namespace

void EraseCells(long from, long to) {
    const Bytes move = ExactMove(from, from);
    const std::size_t in_place = move.length + ErasingLength(from, to);
    const bool pending_will_do = state.shown.cursor == from;
    const std::size_t by_blanks = (pending_will_do ? 0 : move.length) +
                                  static_cast<std::size_t>(to - from) + WayBackOver(to - from);
    if (move.TooLong() || by_blanks <= in_place) {
        if (!pending_will_do) {
            SendBytes(move);
            SetCursor(from, false);
        }
        WriteBlanks(to - from);
        return;
    }
    SendBytes(move);
    SendErasing(from, to);
    const long last_row_start = RowOf(to - 1) * state.shown.width;
    SetCursor(last_row_start > from ? last_row_start : from, false);
}

Difference Compare() {
    Cells before(state.shown.bytes, state.shown.length, state.shown.start, state.shown.width,
                 state.settings.utf8);
    Cells after = EntryCells();
    Difference difference;
    for (long position = state.shown.start;; ++position) {
        Cell old_cell = before.Next();
        const Cell new_cell = after.Next();
        if (old_cell.kind == CellKind::kNone && new_cell.kind == CellKind::kNone) {
            break;
        }
        // Below the screen's last row nothing is shown: what is there is drawn.
        if (position >= state.shown.shown_limit) old_cell = Cell{};
        if (old_cell.kind != CellKind::kNone) difference.shown_end = position + 1;
        if (new_cell.kind != CellKind::kNone) difference.entry_end = position + 1;
        if (!Same(old_cell, new_cell)) {
            if (difference.first < 0) difference.first = position;
            difference.last = position;
        }
    }
    if (difference.shown_end < state.shown.start) difference.shown_end = state.shown.start;
    if (difference.entry_end < state.shown.start) difference.entry_end = state.shown.start;
    return difference;
}

void RememberShown(long end) {
    std::memcpy(state.shown.bytes, state.entry->bytes, state.entry->length);
    state.shown.length = state.entry->length;
    if (end > state.shown.known_end) state.shown.known_end = end;
}

long StartOfCharacterAt(long first) {
    Cells cells = EntryCells();
    while (cells.Position() < first) {
        cells.Next();
    }
    return cells.Next().kind == CellKind::kCovered ? first - 1 : first;
}

namespace {

// Draws what differs, by writing its cells again or, with `shifting`, by
// shifting them in their rows where that applies; gives where the entry's
// cells end.
long DrawDifferences(bool shifting) {
    const Difference difference = Compare();
    const long end = difference.entry_end;
    // Of an entry taller than the screen, only the rows down to the edit
    // point's or the screen's last are drawn.
    const long window_end = WindowEnd(RowOf(EntryExtent().edit_point));
    const bool whole = end <= window_end && state.shown.shown_limit == Shown::no_limit;
    if (!(shifting && whole && DrawShifted(difference))) {
        if (difference.first >= 0 && difference.first < end && difference.first < window_end) {
            const long from = StartOfCharacterAt(difference.first);
            long to = difference.last + 1 < end ? difference.last + 1 : end;
            if (to > window_end) to = window_end;
            MoveTo(from, Arrival::kToWrite, from);
            WriteCells(from, to);
        }
        if (difference.shown_end > end) {
            EraseCells(end, difference.shown_end);
        }
    }
    if (state.rows > 0) state.shown.shown_limit = end > window_end ? window_end : Shown::no_limit;
    RememberShown(difference.shown_end > end ? difference.shown_end : end);
    return end;
}

// What a drawing would send, counted and not sent, and the state it started
// from.
std::size_t counted = 0;
void CountBytes(const char*, std::size_t count) { counted += count; }
Drawing before_trial;

// The drawing of the differences and then `finish` (which takes the cursor
// where it belongs), written again or shifted in place, whichever sends fewer
// bytes: each is tried on a copy of the state, counted, and the state put
// back.
template <typename Finish>
void DrawFewest(Finish finish) {
    if (!state.settings.inserts_and_deletes) {
        finish(DrawDifferences(false));
        return;
    }
    before_trial = state;
    state.out = CountBytes;
    counted = 0;
    finish(DrawDifferences(false));
    const std::size_t rewritten = counted;
    state = before_trial;
    state.out = CountBytes;
    counted = 0;
    finish(DrawDifferences(true));
    const std::size_t shifted = counted;
    state = before_trial;
    finish(DrawDifferences(shifted < rewritten));
}

// To column 0 of the row below the entry's last cell (below the prompt's for
// an empty entry after a full row, as the terminal's echo of Enter went), by
// LF from wherever the cursor stands on the entry, or back up from the rows
// an erase left.
void LineBreakAfter(long end) {
    DrawBelowScreen(end);
    const long last_cell = end > state.shown.start ? end - 1
                                                   : (state.shown.start % state.shown.width == 0 &&
                                                              state.shown.start > 0
                                                          ? state.shown.start - 1
                                                          : state.shown.start);
    const long row_below = RowOf(last_cell) + 1;
    const Place cursor = CursorPlace();
    if (cursor.row < row_below) {
        for (long row = cursor.row; row < row_below; ++row) {
            const char* line_down = LineDown();
            state.out(line_down, std::strlen(line_down));
        }
    } else if (cursor.column != 0 || state.shown.wrap_pending || cursor.row > row_below) {
        // The erase of rows the entry no longer covers may end below it.
        Bytes back;
        back.Add("\r", 1);
        if (cursor.row > row_below)
            back.AddSequence(static_cast<unsigned>(cursor.row - row_below), 'A');
        SendBytes(back);
    }
    SetCursor(row_below * state.shown.width, false);
}

// The screen drawn again around the edit point, where it or what changed
// lies above the screen's top.
bool DrawnInWindow() {
    const Extent extent = EntryExtent();
    const long edit_row = RowOf(extent.edit_point);
    if (!NeedsWindow(Compare().first, edit_row)) return false;
    DrawWindow(edit_row, extent.edit_point, extent.end);
    RememberShown(extent.end);
    return true;
}

}  // namespace

// Nothing of the entry on the screen, and the cursor where it starts, with a
// wrap pending when that is past a full row.
void ShowNothingFrom(int start, int width) {
    state.shown.width = width < 1 ? 1 : width;
    if (start < 0) start = 0;
    if (start > state.shown.width) start = state.shown.width;
    state.shown.start = start;
    state.shown.length = 0;
    state.shown.known_end = start;
    state.shown.deepest = 0;
    state.shown.shown_limit = Shown::no_limit;
    SetCursor(start, start == state.shown.width);
}

}  // namespace drawing

using namespace drawing;

void StartDrawing(const Entry& drawn, const Settings& terminal, int start, int width,
                  DrawnBytesOut out) {
    state.entry = &drawn;
    state.own_entry = &drawn;
    state.settings = terminal;
    state.out = out;
    ForgetList();
    ShowNothingFrom(start, width);
}

void Draw() {
    if (DrawListInstead() || DrawnInWindow()) return;
    DrawFewest([](long end) {
        const long edit_point = EntryExtent().edit_point;
        MoveTo(edit_point, edit_point == end ? Arrival::kAtEnd : Arrival::kExact, end);
    });
    // A drawing that scrolled the screen past the edit point.
    DrawnInWindow();
}

void SetScreenRows(int rows) { state.rows = rows > 0 ? rows : 0; }

void DrawLineBreak() {
    if (DrawListInstead()) return;
    DrawFewest(LineBreakAfter);
}

}  // namespace console80::editing
