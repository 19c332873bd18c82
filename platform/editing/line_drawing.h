// The entry on the screen: what the editor asks of its drawing. The drawing
// reads the entry it was started with and writes through the `out` routine it
// was given; how it lays the entry out lives in entry_layout.h, how it moves
// the cursor by the fewest bytes in screen_moves.h.
#pragma once

#include <cstddef>

#include "platform/editing/line_entry.h"
#include "platform/shared/characters.h"
#include "platform/shared/key_decoding.h"

namespace console80::editing {

// Where drawn bytes go: escape sequences and text alike, in order.
using DrawnBytesOut = void (*)(const char* bytes, std::size_t count);

// A drawing starts with nothing of `entry` on the screen, the cursor at
// `start` on rows `width` columns wide. The entry stays the editor's; the
// drawing reads it at each step.
void StartDrawing(const Entry& entry, const Settings& settings, int start, int width,
                  DrawnBytesOut out);

// The screen has `rows` rows (0 where that is not known): an entry taller
// than that is scrolled, its part around the edit point on the screen, and
// nothing is drawn above the screen's top.
void SetScreenRows(int rows);

// Draws what changed since the last drawing, by the fewest bytes it finds,
// and leaves the cursor at the edit point.
void Draw();

// Draws what changed, then takes the cursor to column 0 of the row below the
// entry, as the echo of Enter does.
void DrawLineBreak();

// The terminal now has `width` columns: the entry is drawn again from its
// start at the new width. Assumes a terminal that does not rewrap its rows.
void Resize(int width);

// A terminal that rewrapped its rows at `width` shows the entry laid out from
// `start`, the cursor at `cursor` (cells from column 0 of the entry's first
// row, a wrap pending before it when `pending`): that is taken as drawn,
// without a byte written.
void TakeRewrap(int start, int width, long cursor, bool pending);

// The screen changed under the entry (a signal's handler wrote, the shell
// ran): the whole entry is drawn again from `start`, where the cursor stands,
// on rows `width` columns wide.
void DrawAnew(int start, int width);

// The list of earlier entries over the screen (F7), where the terminal has
// an alternate screen: `count` entries, the oldest numbered 0, as `entry`
// gives them, `selected` marked. The next Draw shows it there; once hidden,
// the next Draw takes the terminal back to the entry's screen, as it was.
// LeaveList is for a signal met meanwhile: the list is gone at once, the
// terminal back on the entry's screen (`left` where the bytes that leave the
// entry took it there already).
using ListEntry = const unsigned char* (*)(std::size_t index, std::size_t* length);
bool DrawsListOverScreen();
void ShowList(std::size_t count, std::size_t selected, ListEntry entry);
void HideList();
bool ListOpen();
void LeaveList(bool left);
// How far Page Up and Page Down move in the list: a screen less a row.
std::size_t ListPage();

// Until EndStandIn, the drawing shows `stand_in` in the entry's place: the
// question of F9, and F7's list on a terminal without an alternate screen.
void DrawStandIn(const Entry& stand_in);
void EndStandIn();

// Where the cursor stands on its row after the last drawing.
RowPosition CursorPosition();

// Where the last drawing stands, in rows counted from the entry's first row:
// the cursor's row (a wrap pending counted on the last column) and the last
// row the entry's cells reach; and the column it started at, on rows of
// `width`. For what the terminal's side does with the whole entry: leave it
// below, or find it after a resize.
struct DrawnRows {
    long cursor_row = 0;
    int cursor_column = 0;
    bool wrap_pending = false;
    long last_row = 0;
    long start = 0;
    int width = 80;
    bool alternate_screen = false;  // the list of earlier entries is on it
};
DrawnRows WhereDrawn();

}  // namespace console80::editing
