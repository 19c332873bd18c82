// Only the rows of an entry taller than the screen live here: which of its
// rows the screen shows, and the drawing again of the screen around the edit
// point when that lies above the screen's top. The drawing (line_drawing.cpp)
// draws within these rows.
//
// The entry's rows leave the screen's top only when it has had more rows than
// the screen, whatever row it started on: the screen scrolls once for each
// row past its last, so with the cursor at most once on row `deepest` (from
// the entry's first), the screen's top shows row deepest - rows + 1 of the
// entry, or one at or above its first. No move ever goes above the screen's
// top, where a terminal stops the cursor. An edit point above it brings the
// screen down: the screen is cleared from its top, which is then the entry's
// row the edit point is on, and drawn again; one below its last row scrolls
// the screen up as typing does, by LF and by the cells written.

#include "platform/editing/screen_moves.h"

namespace console80::editing::drawing {
namespace {

long Width() { return state.shown.width; }

long Clamp(long value, long low, long high) {
    return value < low ? low : value > high ? high : value;
}

}  // namespace

long TopRow() {
    if (state.rows <= 0) return 0;
    const long top = state.shown.deepest - state.rows + 1;
    return top > 0 ? top : 0;
}

long WindowEnd(long edit_row) {
    if (state.rows <= 0) return Shown::no_limit;
    const long bottom = TopRow() + state.rows - 1;
    return ((edit_row > bottom ? edit_row : bottom) + 1) * Width();
}

bool NeedsWindow(long first_difference, long edit_row) {
    const long top = TopRow();
    return top > 0 && (edit_row < top || (first_difference >= 0 && RowOf(first_difference) < top));
}

void DrawWindow(long edit_row, long edit_point, long end) {
    const long rows = state.rows;
    const Place cursor = CursorPlace();
    Bytes to_top;
    to_top.Add("\r", 1);
    const long up = cursor.row - TopRow();
    if (up > 0) to_top.AddSequence(static_cast<unsigned>(up), 'A');
    to_top.Add("\x1b[J", 3);
    SendBytes(to_top);
    // As much of the entry as the screen holds, the edit point on it.
    const long last_row = RowOf(end > state.shown.start ? end - 1 : state.shown.start);
    const long highest = last_row - rows + 1 > 0 ? last_row - rows + 1 : 0;
    const long top = Clamp(TopRow(), edit_row - rows + 1 > 0 ? edit_row - rows + 1 : 0,
                           edit_row < highest ? edit_row : highest);
    state.shown.deepest = top + rows - 1;
    SetCursor(top * Width(), false);
    const long from = top * Width() > state.shown.start ? top * Width() : state.shown.start;
    const long window_end = (top + rows) * Width();
    const long to = end < window_end ? end : window_end;
    MoveTo(from, Arrival::kExact, from);
    if (from < to) WriteCells(from, to);
    state.shown.shown_limit = end > window_end ? window_end : Shown::no_limit;
    state.shown.known_end = to;
    MoveTo(edit_point, edit_point == end ? Arrival::kAtEnd : Arrival::kExact, to);
}

void DrawBelowScreen(long end) {
    const long from = state.shown.shown_limit;
    if (from >= end) return;
    MoveTo(from, Arrival::kToWrite, from);
    WriteCells(from, end);
    state.shown.shown_limit = Shown::no_limit;
}

}  // namespace console80::editing::drawing
