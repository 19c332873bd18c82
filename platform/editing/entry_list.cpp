// Only the console's two keys that pick an earlier entry from all of them
// live here: F7, the list of the earlier entries, numbered from 0 for the
// oldest, the current one marked (the one Up and Down last brought back, or
// the newest), which Up, Down, Page Up, Page Down, Home and End move through,
// Enter takes into the line and Esc closes; and F9, which asks "Enter command
// number:" and puts the entry of the number typed in the line. Where the
// terminal has an alternate screen, the list is drawn there and the screen
// comes back as it was; elsewhere, and for F9's question, the entry's own
// place shows the current entry of the list, or the question, until they
// close (list_drawing.cpp, line_drawing.h). With no earlier entry, both do
// nothing.

#include <cstring>

#include "platform/editing/editor_state.h"
#include "platform/editing/entry_history.h"
#include "platform/editing/line_drawing.h"
#include "platform/shared/control_sequences.h"

namespace console80::editing::internal {
namespace {

constexpr char number_question[] = "Enter command number: ";
constexpr std::size_t most_digits = 5;

// The list's entries by their number, 0 the oldest.
const unsigned char* ListEntryAt(std::size_t index, std::size_t* length) {
    return history::EntryBack(history::Count() - index, length);
}

Entry& StandIn() { return editor.popups.stand_in; }

void SetStandIn(const char* text, std::size_t length) {
    Entry& stand_in = StandIn();
    if (length > entry_limit) length = entry_limit;
    std::memcpy(stand_in.bytes, text, length);
    stand_in.length = length;
    stand_in.cursor = length;
}

void AddToStandIn(const unsigned char* bytes, std::size_t count) {
    Entry& stand_in = StandIn();
    if (count > entry_limit - stand_in.length) count = entry_limit - stand_in.length;
    std::memcpy(stand_in.bytes + stand_in.length, bytes, count);
    stand_in.length += count;
    stand_in.cursor = stand_in.length;
}

// The current entry of a list drawn in the entry's place: "3: " and its text.
void ShowCurrentInPlace() {
    char number[24];
    std::size_t length = platform::PutDecimal(number, editor.popups.selected);
    number[length++] = ':';
    number[length++] = ' ';
    SetStandIn(number, length);
    std::size_t entry_length = 0;
    const unsigned char* bytes = ListEntryAt(editor.popups.selected, &entry_length);
    AddToStandIn(bytes, entry_length);
}

void ShowList() {
    if (DrawsListOverScreen()) {
        editing::ShowList(history::Count(), editor.popups.selected, ListEntryAt);
    } else {
        ShowCurrentInPlace();
    }
}

void Close() {
    editor.popups.open = Popup::kNone;
    HideList();
    EndStandIn();
}

std::size_t Page() { return ListPage(); }

// A key in the list: a move, Enter or Esc; any other does nothing.
void TakeListKey(const KeyPress& key) {
    std::size_t& selected = editor.popups.selected;
    const std::size_t last = history::Count() - 1;
    switch (key.edit) {
        case Edit::kHistoryBack:
            if (selected > 0) --selected;
            break;
        case Edit::kHistoryForward:
            if (selected < last) ++selected;
            break;
        case Edit::kHistoryOldest: selected = selected > Page() ? selected - Page() : 0; break;
        case Edit::kHistoryNewest:
            selected = last - selected > Page() ? selected + Page() : last;
            break;
        case Edit::kHome: selected = 0; break;
        case Edit::kEnd: selected = last; break;
        case Edit::kEnter:
            Close();
            Recall(history::Count() - selected);
            return;
        case Edit::kClear:
        case Edit::kHistoryList: Close(); return;
        default: return;
    }
    ShowList();
}

// A key after F9: a digit, Backspace, Enter or Esc; any other does nothing.
void TakeNumberKey(const KeyPress& key) {
    Entry& stand_in = StandIn();
    const std::size_t question = sizeof number_question - 1;
    if (key.edit == Edit::kInsert && key.length == 1 && key.bytes[0] >= '0' &&
        key.bytes[0] <= '9' && stand_in.length < question + most_digits) {
        AddToStandIn(key.bytes, 1);
    } else if (key.edit == Edit::kBackspace && stand_in.length > question) {
        --stand_in.length;
        stand_in.cursor = stand_in.length;
    } else if (key.edit == Edit::kEnter) {
        std::size_t number = 0;
        for (std::size_t at = question; at < stand_in.length; ++at) {
            number = number * 10 + static_cast<std::size_t>(stand_in.bytes[at] - '0');
        }
        const bool typed = stand_in.length > question;
        Close();
        if (typed && number < history::Count()) Recall(history::Count() - number);
    } else if (key.edit == Edit::kClear) {
        Close();
    }
}

}  // namespace

void OpenList() {
    if (history::Count() == 0) return;
    editor.popups.open = Popup::kList;
    const std::size_t back = editor.walk.back > 0 ? editor.walk.back : 1;
    editor.popups.selected = history::Count() - back;
    ShowList();
    if (!DrawsListOverScreen()) DrawStandIn(StandIn());
}

void OpenNumberQuestion() {
    if (history::Count() == 0) return;
    editor.popups.open = Popup::kNumber;
    SetStandIn(number_question, sizeof number_question - 1);
    DrawStandIn(StandIn());
}

bool TakePopupKey(const KeyPress& key, bool& ended) {
    // A signal's redraw may have closed the list on the alternate screen.
    if (editor.popups.open == Popup::kList && DrawsListOverScreen() && !ListOpen()) {
        editor.popups.open = Popup::kNone;
        return false;
    }
    if (key.edit == Edit::kEnded) {
        Close();
        ended = true;
        return true;
    }
    if (editor.popups.open == Popup::kList) {
        TakeListKey(key);
    } else {
        TakeNumberKey(key);
    }
    return true;
}

}  // namespace console80::editing::internal
