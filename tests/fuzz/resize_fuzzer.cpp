// The POSIX editor's decision after a resize, in the process: an entry typed
// into the portable editor and drawn, then a new width, and the column where
// a model terminal puts its cursor, of either kind: one that keeps its rows
// (the cursor stays in its column, or goes to the new last one), one that
// rewraps them (the prompt's row and the entry's as one line, laid out again
// at the new width; after a full row the cursor held on the last column or
// put at the start of the next), or one that does not answer. The decision
// (platform/posix/entry_resize.cpp) is checked against the model:
//   - a terminal that does not answer gets the redraw of rows that were kept;
//   - a terminal that kept its rows is taken for one that rewrapped only where
//     the entry's start is the same cell for both kinds;
//   - a terminal that rewrapped is taken for one that kept its rows only where
//     the column fits both, and otherwise the entry's start (its row above the
//     cursor and its column) and the cursor's cell are where the rewrap put
//     them;
//   - the cursor never stands below the entry's last row, which the bytes
//     that leave the entry before an end or a stop (entry_leaving.cpp) count
//     on.
//
// Input: the old width, the prompt's column, the new width, the terminal's
// kind, how many characters the entry has (from 0 to 1023), and how many Left
// keys take the edit point back from its end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/editing/line_editing.h"
#include "platform/posix/internal.h"
#include "tests/fuzz/padded_input.h"

namespace {

namespace editing = console80::editing;
namespace posix = console80::platform::posix;

std::string drawn;
void KeepDrawing(const char* bytes, std::size_t count) { drawn.append(bytes, count); }

[[noreturn]] void Mismatch(const char* what, int old_width, int start, int width, long length,
                           long left) {
    std::fprintf(stderr,
                 "mismatch: %s (width %d, prompt to %d, new width %d, %ld characters, %ld Left)\n",
                 what, old_width, start, width, length, left);
    std::abort();
}

enum class Kind { kKeeps, kRewrapsHolding, kRewrapsToNextRow, kSilent };

// Where the model terminal puts its cursor, and where the rewrap put the
// cursor's row (in rows of the new width from the prompt row's start).
struct Observed {
    int column = -1;
    long rewrapped_row = -1;
};

Observed Observe(Kind kind, const editing::DrawnRows& rows, int width) {
    const long cell =
        rows.cursor_row * rows.width + rows.cursor_column + (rows.wrap_pending ? 1 : 0);
    switch (kind) {
        case Kind::kKeeps: return {rows.cursor_column < width ? rows.cursor_column : width - 1, -1};
        case Kind::kRewrapsHolding:
            if (rows.wrap_pending && cell % width == 0) return {width - 1, (cell - 1) / width};
            return {static_cast<int>(cell % width), cell / width};
        case Kind::kRewrapsToNextRow: return {static_cast<int>(cell % width), cell / width};
        case Kind::kSilent: return {};
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* given, std::size_t given_size) {
    const PaddedInput<7> padded(given, given_size);
    const std::uint8_t* data = padded.data();
    const int old_width = 1 + data[0] % 160;
    const int start = data[1] % (old_width + 1);
    const int width = 1 + data[2] % 160;
    const Kind kind = static_cast<Kind>(data[3] % 4);
    const long length = (data[4] | (data[5] << 8)) % 1024;
    const long left = data[6] % (length + 1);

    editing::Settings settings;
    drawn.clear();
    editing::ClearHistory();
    editing::Begin(settings, start, old_width, KeepDrawing);
    for (long i = 0; i < length; ++i) {
        editing::KeyPress key;
        key.edit = editing::Edit::kInsert;
        key.bytes[0] = static_cast<unsigned char>('a' + i % 26);
        key.length = 1;
        editing::Apply(key);
    }
    for (long i = 0; i < left; ++i) editing::Apply(editing::KeyPress{editing::Edit::kLeft});
    editing::Draw();
    const editing::DrawnRows rows = editing::WhereDrawn();
    // What a handler writes before an end or a stop goes down from the cursor's row.
    if (rows.cursor_row > rows.last_row) {
        Mismatch("the cursor below the entry's last row", old_width, start, width, length, left);
    }

    const Observed observed = Observe(kind, rows, width);
    const posix::ResizedRows resized = posix::RowsAfterResize(rows, width, observed.column);
    const bool same_start =
        resized.rows_up == rows.cursor_row && resized.start_column == rows.start;
    const int kept_column = rows.cursor_column < width ? rows.cursor_column : width - 1;
    const auto fail = [&](const char* what) {
        Mismatch(what, old_width, start, width, length, left);
    };
    switch (kind) {
        case Kind::kSilent:
            if (resized.rewrapped) fail("no answer taken for a rewrap");
            break;
        case Kind::kKeeps:
            if (resized.rewrapped && !same_start) fail("kept rows taken for a rewrap");
            break;
        case Kind::kRewrapsHolding:
        case Kind::kRewrapsToNextRow: {
            if (!resized.rewrapped) {
                if (observed.column != kept_column) fail("a rewrap taken for kept rows");
                break;
            }
            const long cell =
                rows.cursor_row * rows.width + rows.cursor_column + (rows.wrap_pending ? 1 : 0);
            if (resized.rows_up != observed.rewrapped_row - rows.start / width)
                fail("the rows up to the start");
            if (resized.start_column != rows.start % width) fail("the start's column");
            if (resized.cursor != cell - rows.start / width * width) fail("the cursor's cell");
            break;
        }
    }
    return 0;
}
