// Only the drawing again of an entry whose screen changed under it lives
// here: a resize on a terminal that kept its rows, a rewrap taken as drawn,
// the whole entry after a handler's text or a stop; and where the drawing
// stands, for the terminal's side. What an edit draws lives in
// line_drawing.cpp.

#include "platform/editing/line_drawing.h"
#include "platform/editing/screen_moves.h"

namespace console80::editing {
using namespace drawing;

// Without a rewrap the rows keep their place: the cursor goes back to the
// entry's first row, the rows the entry covered are erased from where it
// started, and it is drawn again at the new width.
void Resize(int width) {
    if (width < 1) width = 1;
    const Place cursor = CursorPlace();
    if (TopRow() > 0) {
        // Every row of the screen is the entry's: it is cleared from its top
        // and drawn again there around the edit point.
        Bytes to_top;
        to_top.Add("\r", 1);
        if (cursor.row > TopRow())
            to_top.AddSequence(static_cast<unsigned>(cursor.row - TopRow()), 'A');
        SendBytes(to_top);
        state.shown.width = width;
        state.shown.start = state.shown.start < width ? state.shown.start : width;
        state.shown.length = 0;
        state.shown.known_end = state.shown.start;
        state.shown.deepest = state.rows - 1;
        state.shown.shown_limit = Shown::no_limit;
        SetCursor(0, false);
        const Extent extent = EntryExtent();
        DrawWindow(RowOf(extent.edit_point), extent.edit_point, extent.end);
        RememberShown(extent.end);
        return;
    }
    const long shown_end = Compare().shown_end;
    const long last_row = RowOf(shown_end > state.shown.start ? shown_end - 1 : state.shown.start);
    Bytes back;
    back.Add("\r", 1);
    if (cursor.row > 0) back.AddSequence(static_cast<unsigned>(cursor.row), 'A');
    SendBytes(back);
    const int start_column =
        state.shown.start < state.shown.width ? static_cast<int>(state.shown.start) : -1;
    for (long row = 0; row <= last_row; ++row) {
        Bytes erase;
        if (row > 0) erase.Add(LineDown());
        const int from = row == 0 ? start_column : 0;
        if (from >= 0 && from < width) {
            if (from > 0) erase.AddSequence(static_cast<unsigned>(from), 'C');
            erase.Add("\x1b[K", 3);
        }
        SendBytes(erase);
    }
    Bytes up;
    up.Add("\r", 1);
    if (last_row > 0) up.AddSequence(static_cast<unsigned>(last_row), 'A');
    SendBytes(up);
    const long start = state.shown.start >= state.shown.width
                           ? width
                           : (state.shown.start < width ? state.shown.start : width);
    state.shown.width = width;
    state.shown.start = start;
    state.shown.length = 0;
    state.shown.known_end = start;
    SetCursor(0, false);
    Draw();
}

void TakeRewrap(int start, int width, long cursor, bool pending) {
    ShowNothingFrom(start, width);
    RememberShown(EntryExtent().end);
    SetCursor(cursor, pending);
}

void DrawAnew(int start, int width) {
    ShowNothingFrom(start, width);
    Draw();
}

RowPosition CursorPosition() {
    const Place place = CursorPlace();
    return {place.column, state.shown.wrap_pending};
}

DrawnRows WhereDrawn() {
    const Place cursor = CursorPlace();
    const long shown_end = Compare().shown_end;
    DrawnRows rows;
    rows.cursor_row = cursor.row;
    rows.cursor_column = cursor.column;
    rows.wrap_pending = state.shown.wrap_pending;
    // As DrawLineBreak counts it: an empty entry after a full row ends on the prompt's.
    const bool after_full_row = state.shown.start % state.shown.width == 0 && state.shown.start > 0;
    rows.last_row = RowOf(shown_end > state.shown.start ? shown_end - 1
                          : after_full_row              ? state.shown.start - 1
                                                        : state.shown.start);
    // What goes on below the screen's last row is not on the screen.
    if (rows.last_row > state.shown.deepest && state.shown.shown_limit != Shown::no_limit) {
        rows.last_row = state.shown.deepest;
    }
    rows.start = state.shown.start;
    rows.width = state.shown.width;
    rows.alternate_screen = ListShown();
    return rows;
}

}  // namespace console80::editing
