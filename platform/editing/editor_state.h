// What the editor's own files (line_editing.cpp, entry_copies.cpp) share: its
// state, and the changes to the entry that both make. For no one else: the
// editor's users have line_editing.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/editing/line_entry.h"
#include "platform/shared/key_decoding.h"

namespace console80::editing::internal {

// Which entry Up and Down have brought back: 0 for none, 1 for the newest.
struct Walk {
    std::size_t back = 0;
    bool edited = false;
};

// The editor's whole state, for the entry being edited: the entry itself, the
// terminal's settings, the walk through the history, and a key (F2 or F4)
// that waits for the character typed after it. Its drawing's state is the
// drawing's (screen_moves.h); the earlier entries are the history's.
// What F7 and F9 have open over the entry: the list of earlier entries and
// the one current in it (0 the oldest), or the question for a number and the
// digits typed; `stand_in` is what the entry's place shows meanwhile where
// the list is not drawn over the screen.
enum class Popup : std::uint8_t { kNone, kList, kNumber };
struct Popups {
    Popup open = Popup::kNone;
    std::size_t selected = 0;
    Entry stand_in;
};

struct LineEditor {
    Entry entry;
    Settings settings;
    Walk walk;
    Edit waiting_for_character = Edit::kNone;
    Popups popups;
};
extern LineEditor editor;

// line_editing.cpp: the entry's bytes [from, to) replaced by `count` bytes, or
// removed; the start of the character after the one at `at`.
void Replace(std::size_t from, std::size_t to, const unsigned char* bytes, std::size_t count);
void Remove(std::size_t from, std::size_t to);
std::size_t Next(std::size_t at);

// line_editing.cpp: the earlier entry `back` steps back (1 the newest) in
// place of the entry, the cursor at its end.
void Recall(std::size_t back);

// entry_list.cpp: F7 and F9 opened, and a key while one of them is open: true
// when it took the key (`ended` where that was the end of the input).
void OpenList();
void OpenNumberQuestion();
bool TakePopupKey(const KeyPress& key, bool& ended);

// entry_copies.cpp: the keys that copy from the previous entry, F1 (a
// character) and F3 (the rest), and the character after F2 or F4, which they
// copy or delete up to: true when the key was taken so.
void CopyCharacter();
void CopyRest();
bool TakeAwaitedCharacter(const KeyPress& key);

}  // namespace console80::editing::internal
