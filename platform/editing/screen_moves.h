// What the screen shows of the entry and where the terminal's cursor stands,
// and the moves that take the cursor elsewhere by the fewest bytes: what the
// drawing (line_drawing.cpp) shares with its moves (screen_moves.cpp).
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/editing/entry_layout.h"
#include "platform/editing/line_drawing.h"
#include "platform/shared/control_sequences.h"

namespace console80::editing::drawing {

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
    // The cells from `start` up to here hold the entry's characters or the
    // blanks the drawing left: a row known to its end may be shifted.
    long known_end = 0;
    // The lowest row, counted from the entry's first, that the cursor has
    // stood on: the screen's last row is at or below it, and on a screen of
    // `rows` rows the entry's rows above deepest - rows + 1 have left its top.
    long deepest = 0;
    // The cells from here on are below the screen's last row, not on it.
    long shown_limit = no_limit;
    static constexpr long no_limit = 0x7FFFFFFF;
};

// The drawing's whole state: the entry being drawn (the editor's), the
// terminal's settings, where its bytes go, and what the screen shows.
struct Drawing {
    const Entry* entry = nullptr;      // what is drawn: the editor's, or a stand-in
    const Entry* own_entry = nullptr;  // the editor's
    Settings settings;
    DrawnBytesOut out = nullptr;
    int rows = 0;  // the screen's, 0 where not known: no limit then
    Shown shown;
};
extern Drawing state;

// The entry's cells as the drawing lays them out now.
Cells EntryCells();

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
        char sequence[platform::control_sequence_room];
        Add(sequence, platform::PutControlSequence(sequence, n, final, platform::One::kLeftOut));
    }
    bool TooLong() const { return length > sizeof data; }
};

// A run that did not fit is never sent: every caller has a shorter one.
void SendBytes(const Bytes& bytes);

// LF, or CR LF where the tty does not return on LF.
const char* LineDown();

struct Place {
    long row = 0;
    int column = 0;
};

inline long RowOf(long position) { return position / state.shown.width; }
inline int ColumnOf(long position) { return static_cast<int>(position % state.shown.width); }

// Where the cursor stands, a wrap pending counted on the last column.
Place CursorPlace();

// The terminal's cursor to `target` itself, not a wrap pending before it.
Bytes ExactMove(long target, long known_end);

enum class Arrival {
    kToWrite,  // a wrap pending before the target will do: the next character lands there
    kExact,    // the cursor on the target itself
    kAtEnd,    // the end of the entry: a wrap pending there is what typing leaves too
};

void SetCursor(long position, bool pending, bool unsure = false);

// The cursor to `target`, as `arrival` asks; the screen is known to hold the
// entry's cells below `known_end`.
void MoveTo(long target, Arrival arrival, long known_end);

// line_drawing.cpp: where the entry's cells end, and the cell of its edit
// point: that of the character at the cursor, or the end.
struct Extent {
    long end = 0;
    long edit_point = -1;
};
Extent EntryExtent();

// The entry taken as shown, its cells known up to `end` at least.
void RememberShown(long end);

// Nothing of the entry on the screen, and the cursor where it starts, with a
// wrap pending when that is past a full row.
void ShowNothingFrom(int start, int width);

// Where the screen and the entry first and last differ,
// and where each ends.
struct Difference {
    long first = -1;
    long last = -1;
    long shown_end = 0;
    long entry_end = 0;
};
Difference Compare();

// The entry's cells [from, to) written out; the cursor stands at `from`.
void WriteCells(long from, long to);

// The cells [from, to) that the entry no longer covers: blanked by writing
// blanks, or erased in place, whichever is shorter.
void EraseCells(long from, long to);

// The cell where writing from `first` must start: a covered cell's character.
long StartOfCharacterAt(long first);

// entry_window.cpp: the rows of an entry taller than the screen that the
// screen shows. The entry's row now at the screen's top (0 while its first
// row is on the screen); the cell after the last that may be drawn for an
// edit point on `edit_row`; whether the screen must be drawn again around the
// edit point because what changed or the edit point lies above its top; and
// that drawing, from the screen's top, with the edit point in it.
long TopRow();
long WindowEnd(long edit_row);
bool NeedsWindow(long first_difference, long edit_row);
void DrawWindow(long edit_row, long edit_point, long end);
// An entry that goes on below the screen's last row drawn down to its end,
// the screen scrolling as it goes.
void DrawBelowScreen(long end);

// list_drawing.cpp: the list of earlier entries drawn on the alternate
// screen where it is open, instead of the entry (true then); the terminal
// taken back to the entry's screen where it has closed. Whether the terminal
// is on the alternate screen.
bool DrawListInstead();
bool ListShown();
void ForgetList();

// row_shifts.cpp: the difference drawn by the terminal's own insert or delete
// of characters in each row it reaches (ESC [ n @, ESC [ n P), where it is
// one insert or delete of cells; false, with nothing drawn, where it is not.
bool DrawShifted(const Difference& difference);

}  // namespace console80::editing::drawing
