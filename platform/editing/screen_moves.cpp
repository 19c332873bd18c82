// Only the moves of the terminal's cursor live here, and the state of the
// drawing they work on: from where the cursor stands to a cell of the entry,
// by the fewest bytes. What is drawn, and when, lives in line_drawing.cpp.
//
// The terminal's cursor is followed as xterm keeps it: after a character in
// the last column it stays there with a wrap pending, a cursor move clears
// that, and CR and the tty's LF go to column 0. A drawing writes only the
// cells that differ, blanks or erases what the entry no longer covers, and
// moves by whichever is shortest of:
//   BS                     one column left (never with a wrap pending)
//   CR                     column 0
//   LF                     down one row to column 0 (the tty adds the CR)
//   ESC [ n A / B          up / down n rows
//   ESC [ n C / D          right / left n columns
//   ESC [ n G              to column n
//   the cells themselves   written again, to move right over them
// and erases by
//   ESC [ n X              n cells from the cursor on
//   ESC [ K                to the end of the row
// A 1 is left out of each.

#include "platform/editing/screen_moves.h"

namespace console80::editing::drawing {

Drawing state;

Cells EntryCells() {
    return Cells(state.entry->bytes, state.entry->length, state.shown.start, state.shown.width,
                 state.settings.utf8);
}

// A run that did not fit is never sent: every caller has a shorter one.
void SendBytes(const Bytes& bytes) {
    if (bytes.length > 0 && !bytes.TooLong()) {
        state.out(bytes.data, bytes.length);
    }
}

const char* LineDown() { return state.settings.newline_returns ? "\n" : "\r\n"; }

Place CursorPlace() {
    if (state.shown.wrap_pending) {
        return {RowOf(state.shown.cursor - 1), state.shown.width - 1};
    }
    return {RowOf(state.shown.cursor), ColumnOf(state.shown.cursor)};
}

namespace {

// The bytes that draw the entry's cells [from, to) again, where the screen
// shows them (below `known_end`); false where a wide character is cut or a cell
// is not the entry's.
bool RedrawnCells(long from, long to, long known_end, Bytes& out) {
    if (from < state.shown.start || to > known_end) {
        return false;
    }
    Cells cells = EntryCells();
    while (cells.Position() < from) {
        cells.Next();
    }
    for (long at = from; at < to; ++at) {
        const Cell cell = cells.Next();
        if (cell.kind == CellKind::kCovered) {
            if (at == from) return false;
            continue;
        }
        if (cell.kind == CellKind::kCharacter) {
            out.Add(reinterpret_cast<const char*>(cell.bytes), cell.length);
        } else {
            out.Add(" ", 1);
        }
    }
    return cells.Next().kind != CellKind::kCovered || to >= known_end;
}

void KeepShorter(Bytes& best, const Bytes& candidate) {
    if (!candidate.TooLong() && (best.TooLong() || candidate.length < best.length)) {
        best = candidate;
    }
}

// Along one row: from `column` (with a wrap pending or not) to `target`.
// Redrawing the cells on the way is tried for a move of at most 6 cells: a
// redraw costs at least a byte a cell, and ESC [ n C takes at most 6 bytes on
// a row of up to 999 columns, so past 6 cells it never wins. Backspaces, a
// byte each, are tried for at most 3: ESC [ n D takes 4 bytes for n below 10,
// and keeps a tie.
Bytes HorizontalMove(long row, int column, bool pending, int target, long known_end) {
    Bytes best;
    best.length = sizeof best.data + 1;  // too long to be chosen: any move found is shorter
    const bool unsure = state.shown.column_unsure;
    if (column == target && !pending && !unsure) {
        best.length = 0;
        return best;
    }
    const long row_start = row * state.shown.width;
    Bytes by_return;
    by_return.Add("\r", 1);
    if (target > 0) {
        Bytes right = by_return;
        right.AddSequence(static_cast<unsigned>(target), 'C');
        KeepShorter(best, right);
        Bytes redrawn = by_return;
        if (target <= 6 && RedrawnCells(row_start, row_start + target, known_end, redrawn)) {
            KeepShorter(best, redrawn);
        }
    } else {
        KeepShorter(best, by_return);
    }
    Bytes to_column;
    to_column.AddSequence(static_cast<unsigned>(target) + 1, 'G');
    KeepShorter(best, to_column);
    if (unsure) {
        return best;
    }
    if (target < column) {
        const int distance = column - target;
        Bytes left;
        left.AddSequence(static_cast<unsigned>(distance), 'D');
        KeepShorter(best, left);
        // A terminal may take BS with a wrap pending as the end of the wrap alone.
        if (!pending && distance <= 3) {
            Bytes backspaces;
            for (int i = 0; i < distance; ++i) backspaces.Add("\b", 1);
            KeepShorter(best, backspaces);
        }
    } else if (target > column && !pending) {
        const int distance = target - column;
        Bytes right;
        right.AddSequence(static_cast<unsigned>(distance), 'C');
        KeepShorter(best, right);
        Bytes redrawn;
        if (distance <= 6 &&
            RedrawnCells(row_start + column, row_start + target, known_end, redrawn)) {
            KeepShorter(best, redrawn);
        }
    }
    return best;
}

// The cell before a row's start drawn again leaves a wrap pending at it.
bool MoveByRedrawingBefore(long target, long known_end, Bytes& best, bool& wide) {
    if (target % state.shown.width != 0 || target <= state.shown.start) {
        return false;
    }
    long from = target - 1;
    Cells cells = EntryCells();
    while (cells.Position() < from) {
        cells.Next();
    }
    wide = cells.Next().kind == CellKind::kCovered;
    if (wide) {
        --from;
    }
    Bytes candidate = ExactMove(from, known_end);
    if (candidate.TooLong() || !RedrawnCells(from, target, known_end, candidate)) {
        return false;
    }
    if (candidate.length < best.length || best.TooLong()) {
        best = candidate;
        return true;
    }
    return false;
}

}  // namespace

// The terminal's cursor to `target` itself, not a wrap pending before it.
Bytes ExactMove(long target, long known_end) {
    const Place from = CursorPlace();
    const long row = RowOf(target);
    const int column = ColumnOf(target);
    Bytes best;
    best.length = sizeof best.data + 1;
    if (row == from.row) {
        KeepShorter(best,
                    HorizontalMove(row, from.column, state.shown.wrap_pending, column, known_end));
        return best;
    }
    Bytes vertical;
    if (row < from.row) {
        vertical.AddSequence(static_cast<unsigned>(from.row - row), 'A');
    } else {
        vertical.AddSequence(static_cast<unsigned>(row - from.row), 'B');
        // LF goes down and to column 0, and below the screen's last row it
        // scrolls, where ESC [ B stops: a row below the lowest the cursor
        // has stood on may be past the screen's last.
        Bytes by_line_feeds;
        for (long i = from.row; i < row; ++i) by_line_feeds.Add(LineDown());
        const Bytes rest = HorizontalMove(row, 0, false, column, known_end);
        by_line_feeds.Add(rest.data, rest.length);
        if (row > state.shown.deepest) {
            return by_line_feeds;
        }
        KeepShorter(best, by_line_feeds);
    }
    const Bytes rest = HorizontalMove(row, from.column, false, column, known_end);
    vertical.Add(rest.data, rest.length);
    KeepShorter(best, vertical);
    return best;
}

void SetCursor(long position, bool pending, bool unsure) {
    state.shown.cursor = position;
    state.shown.wrap_pending = pending;
    state.shown.column_unsure = unsure;
    const long row = CursorPlace().row;
    if (row > state.shown.deepest) state.shown.deepest = row;
}

void MoveTo(long target, Arrival arrival, long known_end) {
    if (state.shown.cursor == target && (!state.shown.wrap_pending || arrival != Arrival::kExact)) {
        return;
    }
    Bytes best = ExactMove(target, known_end);
    bool wide = false;
    const bool pending =
        arrival == Arrival::kAtEnd && MoveByRedrawingBefore(target, known_end, best, wide);
    SendBytes(best);
    SetCursor(target, pending, pending && wide);
}

}  // namespace console80::editing::drawing
