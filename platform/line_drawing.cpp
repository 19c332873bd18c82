// Only the drawing of the entry lives here: where its characters stand on the
// screen, and the fewest bytes that take what the screen shows of it to what
// the entry now is, with the cursor at the edit point. The entry and its edits
// live in line_editing.cpp.
//
// The entry is laid out as the console lays out echoed text: from the column
// where the prompt left the cursor, wrapping at the right edge (a wide
// character that does not fit starts the next row, a blank before it), a tab
// as blanks to the next multiple of 8. Positions are counted in cells from
// column 0 of the entry's first row; the rows below are the rows the entry
// wrapped onto, so every move is relative and a scroll changes nothing.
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

#include <cstring>

#include "platform/line_entry.h"

namespace platform::editing {
namespace {

Settings settings;
Emit emit_bytes = nullptr;

// What the screen shows of the entry, and where the terminal's cursor stands.
// With wrap_pending the cursor stands on the cell before `cursor`, in the last
// column, and the next character written lands at `cursor`.
struct Shown {
    unsigned char bytes[entry_limit];
    std::size_t length = 0;
    long start = 0;
    int width = 80;
    long cursor = 0;
    bool wrap_pending = false;
    // A wide character written into the last two columns leaves the cursor on
    // either of them, by the terminal: only moves to a column are sure then.
    bool column_unsure = false;
};
Shown shown;

// ------------------------------------------------------------- Layout

enum class CellKind : std::uint8_t { kNone, kBlank, kCharacter, kCovered };

// A character cell's bytes are drawn there; a covered cell is the right half
// of the wide character before it; kNone lies past the entry.
struct Cell {
    CellKind kind = CellKind::kNone;
    const unsigned char* bytes = nullptr;
    std::size_t length = 0;
    std::size_t offset = 0;  // the byte offset of the character the cell is drawn for
    bool before_character = false;  // the blank left at a row's end before a wide character
};

bool Same(const Cell& a, const Cell& b) {
    const auto blank = [](const Cell& cell) {
        return cell.kind == CellKind::kBlank ||
               (cell.kind == CellKind::kCharacter && cell.length == 1 && cell.bytes[0] == ' ');
    };
    if (blank(a) || blank(b)) {
        return blank(a) && blank(b);
    }
    if (a.kind != b.kind) {
        return false;
    }
    return a.kind != CellKind::kCharacter ||
           (a.length == b.length && std::memcmp(a.bytes, b.bytes, a.length) == 0);
}

int ColumnsOfCharacter(const unsigned char* bytes, std::size_t length) {
    if (!settings.utf8 || bytes[0] < 0x80) {
        return 1;
    }
    std::uint32_t code_point = 0;
    if (DecodeUtf8(bytes, length, &code_point) == 0) {
        return 1;
    }
    const int columns = ColumnsOf(code_point);
    return columns < 1 ? 1 : columns;
}

// The cells of an entry laid out from `start` on rows `width` cells wide, one
// at a time.
class Cells {
public:
    Cells(const unsigned char* bytes, std::size_t length, long start, int width)
        : bytes_(bytes), length_(length), width_(width), position_(start) {}

    // The position of the cell that Next gives.
    long Position() const { return position_; }

    Cell Next() {
        if (blanks_ == 0 && !character_waits_ && covered_ == 0 && !TakeCharacter()) {
            return {};
        }
        ++position_;
        if (blanks_ > 0) {
            --blanks_;
            return {CellKind::kBlank, nullptr, 0, character_, character_waits_};
        }
        if (character_waits_) {
            character_waits_ = false;
            return {CellKind::kCharacter, bytes_ + character_, character_length_, character_};
        }
        --covered_;
        return {CellKind::kCovered, nullptr, 0, character_};
    }

private:
    bool TakeCharacter() {
        if (at_ >= length_) {
            return false;
        }
        const std::size_t end = NextCharacter(bytes_, length_, at_, settings.utf8);
        const int column = static_cast<int>(position_ % width_);
        character_ = at_;
        if (bytes_[at_] == '\t') {
            const int to_stop = 8 - column % 8;
            blanks_ = to_stop < width_ - column ? to_stop : width_ - column;
        } else {
            int columns = ColumnsOfCharacter(bytes_ + at_, end - at_);
            if (columns > width_) {
                columns = width_;
            }
            if (column + columns > width_) {
                blanks_ = width_ - column;  // the rest of the row stays blank
            }
            character_waits_ = true;
            character_length_ = end - at_;
            covered_ = columns - 1;
        }
        at_ = end;
        return true;
    }

    const unsigned char* bytes_;
    std::size_t length_;
    int width_;
    long position_;
    std::size_t at_ = 0;
    int blanks_ = 0;
    bool character_waits_ = false;
    std::size_t character_ = 0;
    std::size_t character_length_ = 0;
    int covered_ = 0;
};

Cells EntryCells() {
    const Entry& entry = TheEntry();
    return Cells(entry.bytes, entry.length, shown.start, shown.width);
}

// Where the entry's cells end, and the cell of its edit point: that of the
// character at the cursor, or the end.
struct Extent {
    long end = 0;
    long edit_point = -1;
};

Extent EntryExtent() {
    const Entry& entry = TheEntry();
    Cells cells = EntryCells();
    Extent extent;
    for (;;) {
        const long position = cells.Position();
        const Cell cell = cells.Next();
        if (cell.kind == CellKind::kNone) {
            extent.end = position;
            break;
        }
        if (extent.edit_point < 0 && cell.offset == entry.cursor && !cell.before_character) {
            extent.edit_point = position;
        }
    }
    if (extent.edit_point < 0) {
        extent.edit_point = extent.end;
    }
    return extent;
}

// ------------------------------------------------------------- Output

// A short run of bytes: a move or an erase being put together.
struct Bytes {
    char data[96];
    std::size_t length = 0;

    void Add(const char* text, std::size_t count) {
        if (length + count > sizeof data) {
            length = sizeof data + 1;  // too long to be chosen
            return;
        }
        std::memcpy(data + length, text, count);
        length += count;
    }
    void Add(const char* text) { Add(text, std::strlen(text)); }
    // ESC [ n final, the n left out when it is 1.
    void AddSequence(unsigned n, char final) {
        Add("\x1b[", 2);
        if (n != 1) {
            char digits[10];
            std::size_t count = 0;
            do {
                digits[count++] = static_cast<char>('0' + n % 10);
                n /= 10;
            } while (n != 0);
            while (count > 0) {
                Add(&digits[--count], 1);
            }
        }
        Add(&final, 1);
    }
    bool TooLong() const { return length > sizeof data; }
};

// A run that did not fit is never sent: every caller has a shorter one.
void EmitBytes(const Bytes& bytes) {
    if (bytes.length > 0 && !bytes.TooLong()) {
        emit_bytes(bytes.data, bytes.length);
    }
}

const char* LineDown() { return settings.newline_returns ? "\n" : "\r\n"; }

// ------------------------------------------------------------- Moves

struct Place {
    long row = 0;
    int column = 0;
};

long RowOf(long position) { return position / shown.width; }
int ColumnOf(long position) { return static_cast<int>(position % shown.width); }

Place CursorPlace() {
    if (shown.wrap_pending) {
        return {RowOf(shown.cursor - 1), shown.width - 1};
    }
    return {RowOf(shown.cursor), ColumnOf(shown.cursor)};
}

// The bytes that draw the entry's cells [from, to) again, where the screen
// shows them (below `known_end`); false where a wide character is cut or a cell
// is not the entry's.
bool RedrawnCells(long from, long to, long known_end, Bytes& out) {
    if (from < shown.start || to > known_end) {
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
Bytes HorizontalMove(long row, int column, bool pending, int target, long known_end) {
    Bytes best;
    best.length = sizeof best.data + 1;
    const bool unsure = shown.column_unsure;
    if (column == target && !pending && !unsure) {
        best.length = 0;
        return best;
    }
    const long row_start = row * shown.width;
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

// The terminal's cursor to `target` itself, not a wrap pending before it.
Bytes ExactMove(long target, long known_end) {
    const Place from = CursorPlace();
    const long row = RowOf(target);
    const int column = ColumnOf(target);
    Bytes best;
    best.length = sizeof best.data + 1;
    if (row == from.row) {
        KeepShorter(best, HorizontalMove(row, from.column, shown.wrap_pending, column, known_end));
        return best;
    }
    Bytes vertical;
    if (row < from.row) {
        vertical.AddSequence(static_cast<unsigned>(from.row - row), 'A');
    } else {
        vertical.AddSequence(static_cast<unsigned>(row - from.row), 'B');
        // LF goes down and to column 0; below the entry's first row every row
        // it reaches is one the entry wrapped onto, so it never scrolls.
        Bytes by_line_feeds;
        for (long i = from.row; i < row; ++i) by_line_feeds.Add(LineDown());
        const Bytes rest = HorizontalMove(row, 0, false, column, known_end);
        by_line_feeds.Add(rest.data, rest.length);
        KeepShorter(best, by_line_feeds);
    }
    const Bytes rest = HorizontalMove(row, from.column, false, column, known_end);
    vertical.Add(rest.data, rest.length);
    KeepShorter(best, vertical);
    return best;
}

enum class Arrival {
    kToWrite,  // a wrap pending before the target will do: the next character lands there
    kExact,    // the cursor on the target itself
    kAtEnd,    // the end of the entry: a wrap pending there is what typing leaves too
};

void SetCursor(long position, bool pending, bool unsure = false) {
    shown.cursor = position;
    shown.wrap_pending = pending;
    shown.column_unsure = unsure;
}

// The cell before a row's start drawn again leaves a wrap pending at it.
bool MoveByRedrawingBefore(long target, long known_end, Bytes& best, bool& wide) {
    if (target % shown.width != 0 || target <= shown.start) {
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

void MoveTo(long target, Arrival arrival, long known_end) {
    if (shown.cursor == target && (!shown.wrap_pending || arrival != Arrival::kExact)) {
        return;
    }
    Bytes best = ExactMove(target, known_end);
    bool wide = false;
    const bool pending = arrival == Arrival::kAtEnd && MoveByRedrawingBefore(target, known_end, best, wide);
    EmitBytes(best);
    SetCursor(target, pending, pending && wide);
}

// ------------------------------------------------------------- Drawing

// The entry's cells [from, to) written out; the cursor stands at `from`.
void WriteCells(long from, long to) {
    Cells cells = EntryCells();
    while (cells.Position() < from) {
        cells.Next();
    }
    char run[256];
    std::size_t used = 0;
    const auto flush = [&] {
        if (used > 0) emit_bytes(run, used);
        used = 0;
    };
    long at = from;
    bool last_wide = false;
    for (Cell cell = cells.Next(); cell.kind != CellKind::kNone && (at < to || cell.kind == CellKind::kCovered);
         cell = cells.Next(), ++at) {
        last_wide = cell.kind == CellKind::kCovered;
        if (used + (cell.length > 1 ? cell.length : 1) > sizeof run) flush();
        if (cell.kind == CellKind::kCharacter && cell.length > sizeof run) {
            emit_bytes(reinterpret_cast<const char*>(cell.bytes), cell.length);  // a base with many marks
        } else if (cell.kind == CellKind::kCharacter) {
            std::memcpy(run + used, cell.bytes, cell.length);
            used += cell.length;
        } else if (cell.kind == CellKind::kBlank) {
            run[used++] = ' ';
        }
    }
    flush();
    const bool pending = at % shown.width == 0 && at > from;
    SetCursor(at, pending, pending && last_wide);
}

// Blanks from the cursor over `count` cells.
void WriteBlanks(long count) {
    char blanks[64];
    std::memset(blanks, ' ', sizeof blanks);
    for (long left = count; left > 0;) {
        const long part = left < static_cast<long>(sizeof blanks) ? left : static_cast<long>(sizeof blanks);
        emit_bytes(blanks, static_cast<std::size_t>(part));
        left -= part;
    }
    const long end = shown.cursor + count;
    SetCursor(end, count > 0 && end % shown.width == 0);
}

// Erases [from, to) row by row without moving along it; the cursor stands at
// `from` itself. Gives the bytes, or a too long run when they do not fit.
Bytes ErasingBytes(long from, long to) {
    Bytes erase;
    long at = from;
    while (at < to) {
        const long row_end = (RowOf(at) + 1) * shown.width;
        if (at != from) {
            erase.Add(LineDown());
        }
        if (to >= row_end) {
            erase.Add("\x1b[K", 3);
        } else {
            erase.AddSequence(static_cast<unsigned>(to - at), 'X');
        }
        if (erase.TooLong()) {
            break;
        }
        at = row_end;
    }
    return erase;
}

// The cells [from, to) that the entry no longer covers: blanked by writing
// blanks, or erased in place, whichever is shorter.
// About what the way back over `count` blanks costs: BS each, or ESC [ n D.
std::size_t WayBackOver(long count) {
    if (count <= 3) return static_cast<std::size_t>(count);
    return count < 10 ? 4 : count < 100 ? 5 : 6;
}

void EraseCells(long from, long to) {
    const Bytes to_blanks = ExactMove(from, from);
    Bytes in_place = ExactMove(from, from);
    const Bytes erase = ErasingBytes(from, to);
    in_place.Add(erase.data, erase.length);
    const bool pending_will_do = shown.cursor == from;
    const std::size_t by_blanks = (pending_will_do ? 0 : to_blanks.length) +
                                  static_cast<std::size_t>(to - from) + WayBackOver(to - from);
    if (in_place.TooLong() || by_blanks <= in_place.length) {
        if (!pending_will_do) {
            EmitBytes(to_blanks);
            SetCursor(from, false);
        }
        WriteBlanks(to - from);
        return;
    }
    EmitBytes(in_place);
    const long last_row_start = RowOf(to - 1) * shown.width;
    SetCursor(last_row_start > from ? last_row_start : from, false);
}

// Where the screen and the entry first and last differ, and where each ends.
struct Difference {
    long first = -1;
    long last = -1;
    long shown_end = 0;
    long entry_end = 0;
};

Difference Compare() {
    Cells before(shown.bytes, shown.length, shown.start, shown.width);
    Cells after = EntryCells();
    Difference difference;
    for (long position = shown.start;; ++position) {
        const Cell old_cell = before.Next();
        const Cell new_cell = after.Next();
        if (old_cell.kind == CellKind::kNone && new_cell.kind == CellKind::kNone) {
            break;
        }
        if (old_cell.kind != CellKind::kNone) difference.shown_end = position + 1;
        if (new_cell.kind != CellKind::kNone) difference.entry_end = position + 1;
        if (!Same(old_cell, new_cell)) {
            if (difference.first < 0) difference.first = position;
            difference.last = position;
        }
    }
    if (difference.shown_end < shown.start) difference.shown_end = shown.start;
    if (difference.entry_end < shown.start) difference.entry_end = shown.start;
    return difference;
}

void RememberShown() {
    const Entry& entry = TheEntry();
    std::memcpy(shown.bytes, entry.bytes, entry.length);
    shown.length = entry.length;
}

// The cell where writing from `first` must start: a covered cell's character.
long StartOfCharacterAt(long first) {
    Cells cells = EntryCells();
    while (cells.Position() < first) {
        cells.Next();
    }
    return cells.Next().kind == CellKind::kCovered ? first - 1 : first;
}

// Draws what differs; gives where the entry's cells end.
long DrawDifferences() {
    const Difference difference = Compare();
    const long end = difference.entry_end;
    if (difference.first >= 0 && difference.first < end) {
        const long from = StartOfCharacterAt(difference.first);
        const long to = difference.last + 1 < end ? difference.last + 1 : end;
        MoveTo(from, Arrival::kToWrite, from);
        WriteCells(from, to);
    }
    if (difference.shown_end > end) {
        EraseCells(end, difference.shown_end);
    }
    RememberShown();
    return end;
}

// Nothing of the entry on the screen, and the cursor where it starts, with a
// wrap pending when that is past a full row.
void ShowNothingFrom(int start, int width) {
    shown.width = width < 1 ? 1 : width;
    if (start < 0) start = 0;
    if (start > shown.width) start = shown.width;
    shown.start = start;
    shown.length = 0;
    SetCursor(start, start == shown.width);
}

}  // namespace

void StartDrawing(const Settings& terminal, int start, int width, Emit emit) {
    settings = terminal;
    emit_bytes = emit;
    ShowNothingFrom(start, width);
}

void Draw() {
    const long end = DrawDifferences();
    const long edit_point = EntryExtent().edit_point;
    MoveTo(edit_point, edit_point == end ? Arrival::kAtEnd : Arrival::kExact, end);
}

// To column 0 of the row below the entry's last cell (below the prompt's for
// an empty entry after a full row, as the terminal's echo of Enter went), by
// LF from wherever the cursor stands on the entry, or back up from the rows
// an erase left.
void DrawLineBreak() {
    const long end = DrawDifferences();
    const long last_cell = end > shown.start ? end - 1
                                             : (shown.start % shown.width == 0 && shown.start > 0 ? shown.start - 1
                                                                                                : shown.start);
    const long row_below = RowOf(last_cell) + 1;
    const Place cursor = CursorPlace();
    if (cursor.row < row_below) {
        for (long row = cursor.row; row < row_below; ++row) {
            const char* line_down = LineDown();
            emit_bytes(line_down, std::strlen(line_down));
        }
    } else if (cursor.column != 0 || shown.wrap_pending || cursor.row > row_below) {
        // The erase of rows the entry no longer covers may end below it.
        Bytes back;
        back.Add("\r", 1);
        if (cursor.row > row_below) back.AddSequence(static_cast<unsigned>(cursor.row - row_below), 'A');
        EmitBytes(back);
    }
    SetCursor(row_below * shown.width, false);
}

// Without a rewrap the rows keep their place: the cursor goes back to the
// entry's first row, the rows the entry covered are erased from where it
// started, and it is drawn again at the new width.
void Resize(int width) {
    if (width < 1) width = 1;
    const Place cursor = CursorPlace();
    const long shown_end = Compare().shown_end;
    const long last_row = RowOf(shown_end > shown.start ? shown_end - 1 : shown.start);
    Bytes back;
    back.Add("\r", 1);
    if (cursor.row > 0) back.AddSequence(static_cast<unsigned>(cursor.row), 'A');
    EmitBytes(back);
    const int start_column = shown.start < shown.width ? static_cast<int>(shown.start) : -1;
    for (long row = 0; row <= last_row; ++row) {
        Bytes erase;
        if (row > 0) erase.Add(LineDown());
        const int from = row == 0 ? start_column : 0;
        if (from >= 0 && from < width) {
            if (from > 0) erase.AddSequence(static_cast<unsigned>(from), 'C');
            erase.Add("\x1b[K", 3);
        }
        EmitBytes(erase);
    }
    Bytes up;
    up.Add("\r", 1);
    if (last_row > 0) up.AddSequence(static_cast<unsigned>(last_row), 'A');
    EmitBytes(up);
    const long start = shown.start >= shown.width ? width : (shown.start < width ? shown.start : width);
    shown.width = width;
    shown.start = start;
    shown.length = 0;
    SetCursor(0, false);
    Draw();
}

void DrawAnew(int start, int width) {
    ShowNothingFrom(start, width);
    Draw();
}

RowPosition CursorPosition() {
    const Place place = CursorPlace();
    return {place.column, shown.wrap_pending};
}

}  // namespace platform::editing
