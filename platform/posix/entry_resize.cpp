// Only what a resize did to the rows of an entry lives here: whether the
// terminal kept its rows where they were, cut at the new width (xterm,
// rxvt-unicode), rewrapped them, as most terminals do today (tmux, VTE,
// kitty), or took the cursor up to the first row of its line, in its column
// (konsole); told by where its cursor went and, where that cannot tell, by
// what the terminal says it is; and the way back to the entry's start.
// Nothing here writes or reads.
//
// A rewrapping terminal takes the prompt's row and the rows the entry wrapped
// onto as one line, and lays it out again at the new width: the cursor, `p`
// cells from the start of the prompt's row, goes to p mod width (kitty: one
// column further right, where the line goes on after it), and at the end of
// the line after a full row it is held on the last column (VTE, alacritty),
// answered past it (tmux) or put at the start of the next row (kitty, GNU
// screen). One that keeps its rows leaves the cursor in its column, or at
// the new last column. konsole keeps the first row of the line, cut at the
// new width, drops the rows from the second to the cursor's, and moves the
// cursor up to the first in its column, where a terminal that kept its rows
// has it too. A prompt that itself wrapped from a row above tells nothing for
// sure; nor does a column where two ways put the cursor alike and the
// terminal does not say what it is: the entry is then taken to be where the
// rows were kept, which was always the drawing's rule.
//
// rxvt also keeps the top rows of a screen made lower and cuts the rows
// below its new last row, holding the cursor on that row in its column.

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
long RewrappedCursorRow(const editing::DrawnRows& rows, int width, int column) {
    const long cell = CursorCell(rows);
    const int rewrapped = static_cast<int>(cell % width);
    if (column == rewrapped) {
        return cell / width;
    }
    if (rewrapped == 0 && cell > 0 && column >= width - 1) {
        return cell / width - 1;  // held after the full row before it
    }
    return column == rewrapped + 1 && column < width ? cell / width : -1;
}

bool KeptColumn(const editing::DrawnRows& rows, int width, int column) {
    const int kept = rows.cursor_column < width ? rows.cursor_column : width - 1;
    return column == kept;
}

// The rows from the start of the prompt's row down to the entry's start, at
// the new width, on rows that were rewrapped.
long RowsToStart(const editing::DrawnRows& rows, int width) { return rows.start / width; }

ResizedRows Rewrapped(const editing::DrawnRows& rows, int width, int column, long cursor_row,
                      int answer_row) {
    ResizedRows resized;
    resized.rewrapped = true;
    resized.rows_up = cursor_row - RowsToStart(rows, width);
    resized.start_column = static_cast<int>(rows.start % width);
    const long cell = CursorCell(rows);
    resized.pending = cell % width == 0 && cell > 0 && column >= width - 1;
    resized.cursor = cell - RowsToStart(rows, width) * width;
    // The row tells too: a start above the screen is out of a move's reach,
    // and the rewrap stands as the entry's layout.
    resized.start_above_screen = resized.rows_up > answer_row;
    return resized;
}

// konsole's way: the cursor on the prompt's row, the entry from its start
// there, or from the row below where the prompt filled its row or the new
// width cuts it.
ResizedRows UpToTheLinesStart(const editing::DrawnRows& rows, int width) {
    ResizedRows resized;
    resized.rewrapped = true;
    if (rows.start < rows.width && rows.start < width) {
        resized.start_column = static_cast<int>(rows.start);
    } else {
        resized.rows_up = -1;
    }
    return resized;
}

}  // namespace

ResizeWay ResizeWayOf(const TerminalIdentity& identity) {
    if (!identity.answered) {
        return ResizeWay::kUnknown;
    }
    switch (identity.kind) {
        case 1:  // konsole says it is a VT220 of version 115, whatever its own version
            return identity.version == 115 ? ResizeWay::kCursorToLinesStart : ResizeWay::kRewraps;
        case 24:  // mlterm
        case 41:  // xterm
        case 64:  // zutty
        case 85:  // rxvt-unicode
            return ResizeWay::kKeepsRows;
        case 0:  // alacritty; libvterm, of version 100, keeps its rows
            return identity.version == 100 ? ResizeWay::kKeepsRows : ResizeWay::kRewraps;
        case 65:  // VTE
        case 83:  // GNU screen
        case 84:  // tmux
            return ResizeWay::kRewraps;
        default: return ResizeWay::kUnknown;
    }
}

bool AnswerNeedsIdentity(const editing::DrawnRows& rows, int width, CursorReport place) {
    if (place.column < 0 || width < 1 || rows.width < 1 || !KeptColumn(rows, width, place.column)) {
        return false;
    }
    const long rewrapped_row = RewrappedCursorRow(rows, width, place.column);
    if (rows.cursor_row > 0 || rewrapped_row < 0) {
        return rows.cursor_row > 0;
    }
    // Kept rows that the new width cuts before the entry's start have it at
    // the start of the next row.
    const bool cut = rows.start >= rows.width || rows.start >= width;
    const long kept_up = rows.cursor_row - (cut ? 1 : 0);
    const long kept_column = cut ? 0 : rows.start;
    return rewrapped_row - RowsToStart(rows, width) != kept_up || rows.start % width != kept_column;
}

CutRows RowsAfterCut(const editing::DrawnRows& rows, int height, CursorReport place,
                     bool width_changed) {
    if (place.row < 0 || place.row >= height - 1) {
        return CutRows::kBelow;
    }
    const bool cut = place.row + rows.last_row - rows.cursor_row >= height;
    return cut || width_changed ? CutRows::kInPlace : CutRows::kUntouched;
}

ResizedRows RowsAfterResize(const editing::DrawnRows& rows, int width, CursorReport place,
                            ResizeWay way) {
    const int column = place.column;
    if (column < 0 || width < 1 || rows.width < 1) {
        return {};
    }
    const bool kept = KeptColumn(rows, width, column);
    if (way == ResizeWay::kKeepsRows) {
        return {};
    }
    if (kept && way == ResizeWay::kCursorToLinesStart) {
        return UpToTheLinesStart(rows, width);
    }
    const long rewrapped_row = RewrappedCursorRow(rows, width, column);
    // Where both ways put the cursor there, the rows are taken as kept unless
    // the terminal said it rewraps them: where the start is the same for
    // both, the redraw from it is the same for both too, and erasing the
    // entry's own rows leaves what stands below it, which an erase to the
    // screen's end would take on a terminal that kept them.
    if (rewrapped_row < 0 || (kept && way != ResizeWay::kRewraps)) {
        return {};
    }
    return Rewrapped(rows, width, column, rewrapped_row, place.row);
}

}  // namespace console80::platform::posix
