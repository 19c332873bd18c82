// Only the list of earlier entries over the screen (F7) lives here, on a
// terminal with an alternate screen: the list is drawn there, one entry a
// row, the oldest first, each with its number and the current one marked
// (">" and reverse video); leaving the alternate screen brings back the
// entry's screen as it was, the cursor where it stood. Which entry is current
// is the editor's (line_editing.cpp, entry_list.cpp); it asks for the list,
// and the drawing shows it at the next Draw, so that it goes out in the same
// write as any drawing.

#include <cstdint>
#include <cstring>

#include "platform/editing/screen_moves.h"
#include "platform/shared/characters.h"

namespace console80::editing {
namespace drawing {
namespace {

constexpr char enter_alternate[] = "\x1b[?1049h";
constexpr char leave_alternate[] = "\x1b[?1049l";

struct List {
    bool wanted = false;  // the editor's: the list is open
    bool shown = false;   // the terminal is on the alternate screen, showing it
    std::size_t count = 0;
    std::size_t selected = 0;
    ListEntry entry = nullptr;
    std::size_t top = 0;             // the entry on the screen's first row
    std::size_t drawn_selected = 0;  // the one marked on the screen
};
List list;

void Send(const char* bytes, std::size_t count) { state.out(bytes, count); }
void Send(const char* text) { Send(text, std::strlen(text)); }

std::size_t ScreenRows() { return state.rows > 0 ? static_cast<std::size_t>(state.rows) : 24; }

std::size_t DigitsOf(std::size_t value) {
    std::size_t digits = 1;
    for (; value >= 10; value /= 10) ++digits;
    return digits;
}

// The entry's characters up to `columns` columns, a tab as a blank.
void SendCut(const unsigned char* bytes, std::size_t length, long columns) {
    for (std::size_t at = 0; at < length;) {
        const std::size_t next = NextCharacter(bytes, length, at, state.settings.utf8);
        int wide = 1;
        std::uint32_t code_point = bytes[at];
        if (state.settings.utf8 && bytes[at] >= 0x80 &&
            DecodeUtf8(bytes + at, next - at, &code_point) > 0) {
            wide = ColumnsOf(code_point) < 1 ? 1 : ColumnsOf(code_point);
        }
        if (wide > columns) return;
        columns -= wide;
        if (bytes[at] == '\t') {
            Send(" ", 1);
        } else {
            Send(reinterpret_cast<const char*>(bytes + at), next - at);
        }
        at = next;
    }
}

// The row of entry `index`: to its row, the marker, its number and as much of
// its text as the row holds, the rest of the row erased.
void SendRow(std::size_t index) {
    Bytes place;
    char number[24];
    std::size_t length = 0;
    number[length++] = '\x1b';
    number[length++] = '[';
    length += platform::PutDecimal(number + length, index - list.top + 1);
    number[length++] = 'H';
    place.Add(number, length);
    SendBytes(place);
    const bool marked = index == list.selected;
    if (marked) Send("\x1b[7m>");
    else Send(" ");
    const std::size_t digits = DigitsOf(list.count - 1);
    for (std::size_t pad = DigitsOf(index); pad < digits; ++pad) Send(" ", 1);
    length = platform::PutDecimal(number, index);
    Send(number, length);
    Send(": ");
    std::size_t text_length = 0;
    const unsigned char* text = list.entry(index, &text_length);
    SendCut(text, text_length, state.shown.width - static_cast<long>(digits) - 3);
    if (marked) Send("\x1b[27m");
    Send("\x1b[K");
}

void SendAllRows() {
    Send("\x1b[H\x1b[J");
    for (std::size_t index = list.top; index < list.count && index < list.top + ScreenRows();
         ++index) {
        SendRow(index);
    }
}

// The current entry on the screen: the rows scroll to it where it is not.
void DrawListChanges() {
    const std::size_t rows = ScreenRows();
    std::size_t top = list.top;
    if (list.selected < top) top = list.selected;
    if (list.selected >= top + rows) top = list.selected - rows + 1;
    if (!list.shown) {
        Send(enter_alternate);
        list.shown = true;
        list.top = top;
        SendAllRows();
    } else if (top != list.top) {
        list.top = top;
        SendAllRows();
    } else if (list.drawn_selected != list.selected) {
        const std::size_t before = list.drawn_selected;
        if (before >= list.top && before < list.top + rows && before < list.count) SendRow(before);
        SendRow(list.selected);
    }
    list.drawn_selected = list.selected;
    SendRow(list.selected);  // the cursor left on the current entry's row
    Send("\r", 1);
}

}  // namespace

bool DrawListInstead() {
    if (list.wanted) {
        DrawListChanges();
        return true;
    }
    if (list.shown) {
        Send(leave_alternate);
        list.shown = false;
    }
    return false;
}

bool ListShown() { return list.shown; }

void ForgetList() { list = List{}; }

}  // namespace drawing

bool DrawsListOverScreen() { return drawing::state.settings.alternate_screen; }

void ShowList(std::size_t count, std::size_t selected, ListEntry entry) {
    drawing::list.wanted = count > 0;
    drawing::list.count = count;
    drawing::list.selected = selected < count ? selected : count - 1;
    drawing::list.entry = entry;
}

void HideList() { drawing::list.wanted = false; }

bool ListOpen() { return drawing::list.wanted; }

std::size_t ListPage() { return drawing::ScreenRows() > 1 ? drawing::ScreenRows() - 1 : 1; }

void LeaveList(bool left) {
    if (drawing::list.shown && !left) drawing::Send(drawing::leave_alternate);
    drawing::list.shown = false;
    drawing::list.wanted = false;
}

void DrawStandIn(const Entry& stand_in) { drawing::state.entry = &stand_in; }

void EndStandIn() { drawing::state.entry = drawing::state.own_entry; }

}  // namespace console80::editing
