// Only the drawing of an insert or a delete by the terminal's own insert and
// delete of characters lives here: ESC [ n @ opens n blanks at the cursor and
// pushes the rest of its row right, the cells past the row's end falling
// off; ESC [ n P closes n cells at the cursor, pulling the rest of its row
// left, blanks coming in at its end. Where the entry changed by n cells in
// one place, the characters that moved need not be written again: only the
// new ones, and in each row below those that move across a row's end. The
// drawing (line_drawing.cpp) counts what this sends against writing the
// cells again, and keeps the shorter.
//
// A row is shifted only where every cell from the shift to the row's end is
// the entry's or a blank it left: what the entry never covered (the rest of
// a row past its end) is never moved.

#include "platform/editing/screen_moves.h"

namespace console80::editing::drawing {
namespace {

Cells ShownCells() {
    return Cells(state.shown.bytes, state.shown.length, state.shown.start, state.shown.width,
                 state.settings.utf8);
}

Cells CellsFrom(Cells cells, long position) {
    while (cells.Position() < position) cells.Next();
    return cells;
}

// The first position, from `from` on, past which every cell the screen shows
// is the entry's `shift` cells further on.
long ShiftedFrom(long from, long shift, long shown_end) {
    Cells shown = CellsFrom(ShownCells(), from);
    Cells entry = CellsFrom(EntryCells(), from + shift);
    long unchanged_from = from;
    for (long at = from; at < shown_end; ++at) {
        if (!Same(shown.Next(), entry.Next())) unchanged_from = at + 1;
    }
    return unchanged_from;
}

long RowEnd(long row) { return (row + 1) * state.shown.width; }

bool KnownToRowEnd(long row) { return state.shown.known_end >= RowEnd(row); }

void SendShift(long shift) {
    Bytes bytes;
    bytes.AddSequence(static_cast<unsigned>(shift > 0 ? shift : -shift), shift > 0 ? '@' : 'P');
    SendBytes(bytes);
}

std::size_t ShiftLength(long count) {
    Bytes bytes;
    bytes.AddSequence(static_cast<unsigned>(count), '@');
    return bytes.length;
}

long Less(long a, long b) { return a < b ? a : b; }

// After a delete of `count` cells in `row`, the cells that come up from the
// row below, at its end, from the start of a character cut there; none
// before `written_to`, which are drawn already.
void FillRowEnd(long row, long count, long entry_end, long written_to) {
    long from = RowEnd(row) - count;
    if (from < written_to) from = written_to;
    if (from < entry_end) from = StartOfCharacterAt(from);
    const long to = Less(RowEnd(row), entry_end);
    if (from < to) {
        MoveTo(from, Arrival::kToWrite, from);
        WriteCells(from, to);
    }
}

// A row below the first: shifted at its start with the cells that crossed
// its start written, or written again from its start, whichever is shorter.
// Gives where the row's cells are right up to.
long DrawRowBelow(long row, long shift, long entry_end, long shown_end) {
    const long row_start = row * state.shown.width;
    const long count = shift > 0 ? shift : -shift;
    const long written_again = Less(RowEnd(row), entry_end) - row_start;
    // A delete also writes the cells that come up at the row's end, after a
    // move there of at least 4 bytes.
    const long moved = static_cast<long>(ShiftLength(count)) +
                       (shift > 0 ? Less(count, written_again) : count + 4);
    if (KnownToRowEnd(row) && moved < written_again) {
        MoveTo(row_start, Arrival::kExact, row_start);
        SendShift(shift);
        if (shift > 0) {
            WriteCells(row_start, Less(row_start + count, entry_end));
        } else {
            FillRowEnd(row, count, entry_end, row_start);
        }
        return RowEnd(row);
    }
    MoveTo(row_start, Arrival::kToWrite, row_start);
    WriteCells(row_start, row_start + written_again);
    const long shown_to = Less(RowEnd(row), shown_end);
    if (entry_end < shown_to) EraseCells(entry_end, shown_to);
    return RowEnd(row);
}

}  // namespace

bool DrawShifted(const Difference& difference) {
    const long shift = difference.entry_end - difference.shown_end;
    if (difference.first < 0 || shift == 0) return false;
    const long from = StartOfCharacterAt(difference.first);
    const long first_row = RowOf(from);
    const long count = shift > 0 ? shift : -shift;
    if (from + count > RowEnd(first_row) || !KnownToRowEnd(first_row)) return false;
    // The entry's new cells [from, written_to) stand where the screen's
    // [from, written_to - shift) were; after them everything only moved.
    const long written_to =
        ShiftedFrom(shift > 0 ? from : from + count, shift, difference.shown_end) + shift;
    if (written_to > RowEnd(first_row)) return false;
    MoveTo(from, Arrival::kExact, from);
    SendShift(shift);
    if (written_to > from) WriteCells(from, written_to);
    if (shift < 0) FillRowEnd(first_row, count, difference.entry_end, written_to);
    long right_to = RowEnd(first_row);
    const long last_row = RowOf(difference.entry_end - 1);
    for (long row = first_row + 1; row <= last_row; ++row) {
        right_to = DrawRowBelow(row, shift, difference.entry_end, difference.shown_end);
    }
    if (difference.shown_end > right_to) EraseCells(right_to, difference.shown_end);
    return true;
}

}  // namespace console80::editing::drawing
