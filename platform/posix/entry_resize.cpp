// Only what a resize did to the rows of an entry lives here: whether the
// terminal kept its rows where they were, cut at the new width (xterm), or
// rewrapped them, as most terminals do today (tmux, VTE, kitty), told by the
// column its cursor went to; and the way back to the entry's start on rows
// that were rewrapped. Nothing here writes or reads.
//
// A rewrapping terminal takes the prompt's row and the rows the entry wrapped
// onto as one line, and lays it out again at the new width: the cursor, `p`
// cells from the start of the prompt's row, goes to p mod width. One that
// keeps its rows leaves the cursor in its column, or at the new last column.
// A prompt that itself wrapped from a row above, or a column that fits both,
// tells nothing for sure: the entry is then taken to be where the rows were
// kept, which was always the drawing's rule.

#include "platform/posix/internal.h"

namespace console80::platform::posix {
namespace {

// The cursor's cell counted from the start of the prompt's row: with a wrap
// pending, the cell where the next character lands.
long CursorCell(const editing::DrawnRows& rows) {
    return rows.cursor_row * rows.width + rows.cursor_column + (rows.wrap_pending ? 1 : 0);
}

// Where the cursor stands after a rewrap, in rows of the new width from the
// start of the prompt's row; -1 when `column` is not where a rewrap takes it.
// A terminal may hold the cursor on the last column after a full row, or put
// it at the start of the next.
long RewrappedCursorRow(const editing::DrawnRows& rows, int width, int column) {
    const long cell = CursorCell(rows);
    if (column == cell % width) {
        return cell / width;
    }
    if (rows.wrap_pending && column == (cell - 1) % width) {
        return (cell - 1) / width;
    }
    return -1;
}

bool KeptColumn(const editing::DrawnRows& rows, int width, int column) {
    const int kept = rows.cursor_column < width ? rows.cursor_column : width - 1;
    return column == kept;
}

}  // namespace

ResizedRows RowsAfterResize(const editing::DrawnRows& rows, int width, int column) {
    ResizedRows resized;
    if (column < 0 || width < 1 || rows.width < 1) {
        return resized;
    }
    const long cursor_row = RewrappedCursorRow(rows, width, column);
    if (cursor_row < 0) {
        return resized;
    }
    resized.rows_up = cursor_row - rows.start / width;
    resized.start_column = static_cast<int>(rows.start % width);
    const long cell = CursorCell(rows);
    resized.pending = rows.wrap_pending && cell % width == 0 && column == width - 1;
    resized.cursor = cell - rows.start / width * width;
    // Where both kinds put the cursor there, the rows are taken as kept: where
    // the start is the same for both, the redraw from it is the same for both
    // too, and erasing the entry's own rows leaves what stands below it, which
    // an erase to the screen's end would take on a terminal that kept them.
    resized.rewrapped = !KeptColumn(rows, width, column);
    return resized;
}

}  // namespace console80::platform::posix
