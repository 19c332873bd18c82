// Only the entry and its edits live here: the editing keys' effects on the
// entry's bytes and edit point, and which earlier entry the history keys bring
// back. How keys are decoded lives in key_decoding.cpp, the earlier entries
// in entry_history.cpp, how the entry is drawn in line_drawing.cpp.
//
// The keys do what the console's own do: Insert switches between inserting
// and overwriting for the rest of the entry, Esc clears it, Up and Down walk
// the earlier entries, newest first. Words are separated by blanks. The keys
// that copy from the previous entry (F1, F2, F3) live in entry_copies.cpp.

#include <cstring>

#include "platform/editing/line_editing.h"

#include "platform/editing/editor_state.h"
#include "platform/editing/entry_history.h"
#include "platform/shared/delivery.h"

namespace console80::editing {
namespace internal {

LineEditor editor;

// ------------------------------------------------------------ Changes

void Replace(std::size_t from, std::size_t to, const unsigned char* bytes, std::size_t count) {
    const std::size_t tail = editor.entry.length - to;
    std::memmove(editor.entry.bytes + from + count, editor.entry.bytes + to, tail);
    if (count > 0) {
        std::memcpy(editor.entry.bytes + from, bytes, count);
    }
    editor.entry.length = from + count + tail;
    editor.walk.edited = true;
}

void Remove(std::size_t from, std::size_t to) {
    if (from < to) {
        Replace(from, to, nullptr, 0);
    }
}

std::size_t Previous(std::size_t at) {
    return PreviousCharacter(editor.entry.bytes, editor.entry.length, at, editor.settings.utf8);
}
std::size_t Next(std::size_t at) {
    return NextCharacter(editor.entry.bytes, editor.entry.length, at, editor.settings.utf8);
}

}  // namespace internal
namespace {

using namespace internal;

bool IsBlank(unsigned char byte) { return byte == ' ' || byte == '\t'; }

// A combining mark joins the character before the edit point; with none there
// it has nothing to mark and is dropped.
void InsertCharacter(const unsigned char* bytes, std::size_t count) {
    std::uint32_t code_point = bytes[0];
    const bool combining = editor.settings.utf8 && bytes[0] >= 0x80 &&
                           DecodeUtf8(bytes, count, &code_point) == count &&
                           ColumnsOf(code_point) == 0;
    if (combining && editor.entry.cursor == 0) {
        return;
    }
    const std::size_t replaced_end =
        editor.entry.overwrite && !combining && editor.entry.cursor < editor.entry.length
            ? Next(editor.entry.cursor)
            : editor.entry.cursor;
    if (editor.entry.length - (replaced_end - editor.entry.cursor) + count > entry_limit) {
        return;
    }
    Replace(editor.entry.cursor, replaced_end, bytes, count);
    editor.entry.cursor += count;
}

// Blanks, then the word before them.
std::size_t StartOfWordBefore(std::size_t at) {
    while (at > 0 && IsBlank(editor.entry.bytes[Previous(at)])) {
        at = Previous(at);
    }
    while (at > 0 && !IsBlank(editor.entry.bytes[Previous(at)])) {
        at = Previous(at);
    }
    return at;
}

// The rest of this word, then the blanks after it: the start of the next word.
std::size_t StartOfNextWord(std::size_t at) {
    while (at < editor.entry.length && !IsBlank(editor.entry.bytes[at])) {
        at = Next(at);
    }
    while (at < editor.entry.length && IsBlank(editor.entry.bytes[at])) {
        at = Next(at);
    }
    return at;
}

// ------------------------------------------------------------ History

const unsigned char* HistoryEntry(std::size_t back, std::size_t* length) {
    return history::EntryBack(back, length);
}

// An entry recalled and left as it was is not kept again.
void Remember() {
    if (editor.walk.back == 0 || editor.walk.edited) {
        history::Remember(editor.entry.bytes, editor.entry.length);
    }
}

}  // namespace

void internal::Recall(std::size_t back) {
    std::size_t length = 0;
    const unsigned char* bytes = HistoryEntry(back, &length);
    std::memcpy(editor.entry.bytes, bytes, length);
    editor.entry.length = length;
    editor.entry.cursor = length;
    editor.walk.back = back;
    editor.walk.edited = false;
}

namespace {

// Whether an earlier entry starts with the entry's first `prefix` bytes,
// whole characters of its own.
bool StartsAsTheEntry(const unsigned char* bytes, std::size_t length, std::size_t prefix) {
    if (length < prefix || std::memcmp(bytes, editor.entry.bytes, prefix) != 0) {
        return false;
    }
    return prefix == 0 || prefix == length ||
           NextCharacter(bytes, length,
                         PreviousCharacter(bytes, length, prefix, editor.settings.utf8),
                         editor.settings.utf8) == prefix;
}

// Which earlier entry F8 brings back: the next older one, after the one
// recalled last, that starts with the characters before the edit point,
// around to the newest after the oldest. The edit point stays.
void RecallMatching() {
    const std::size_t prefix = editor.entry.cursor;
    for (std::size_t step = 1; step <= history::Count(); ++step) {
        const std::size_t back = (editor.walk.back + step - 1) % history::Count() + 1;
        std::size_t length = 0;
        const unsigned char* bytes = HistoryEntry(back, &length);
        if (StartsAsTheEntry(bytes, length, prefix)) {
            Recall(back);
            editor.entry.cursor = prefix;
            return;
        }
    }
}

// ------------------------------------------------------------ Keys

void DeleteUnderCursor() {
    if (editor.entry.cursor < editor.entry.length) {
        Remove(editor.entry.cursor, Next(editor.entry.cursor));
    }
}

void DeleteBeforeCursor() {
    if (editor.entry.cursor > 0) {
        const std::size_t from = Previous(editor.entry.cursor);
        Remove(from, editor.entry.cursor);
        editor.entry.cursor = from;
    }
}

Outcome Finish() {
    Remember();
    return Outcome::kDone;
}

void Move(Edit edit) {
    switch (edit) {
        case Edit::kLeft:
            if (editor.entry.cursor > 0) editor.entry.cursor = Previous(editor.entry.cursor);
            break;
        case Edit::kRight:
            if (editor.entry.cursor < editor.entry.length)
                editor.entry.cursor = Next(editor.entry.cursor);
            break;
        case Edit::kWordLeft: editor.entry.cursor = StartOfWordBefore(editor.entry.cursor); break;
        case Edit::kWordRight: editor.entry.cursor = StartOfNextWord(editor.entry.cursor); break;
        case Edit::kHome: editor.entry.cursor = 0; break;
        case Edit::kEnd: editor.entry.cursor = editor.entry.length; break;
        default: break;
    }
}

void Change(Edit edit) {
    switch (edit) {
        case Edit::kBackspace: DeleteBeforeCursor(); break;
        case Edit::kDelete: DeleteUnderCursor(); break;
        case Edit::kKillToEnd: Remove(editor.entry.cursor, editor.entry.length); break;
        case Edit::kKillToStart:
            Remove(0, editor.entry.cursor);
            editor.entry.cursor = 0;
            break;
        case Edit::kKillWordBefore: {
            const std::size_t from = StartOfWordBefore(editor.entry.cursor);
            Remove(from, editor.entry.cursor);
            editor.entry.cursor = from;
            break;
        }
        case Edit::kClear:
            Remove(0, editor.entry.length);
            editor.entry.cursor = 0;
            break;
        case Edit::kCopyCharacter: CopyCharacter(); break;
        case Edit::kCopyRest: CopyRest(); break;
        case Edit::kCopyUpTo:
        case Edit::kDeleteUpTo: editor.waiting_for_character = edit; break;
        default: break;
    }
}

void WalkHistory(Edit edit) {
    switch (edit) {
        case Edit::kHistoryBack:
            if (editor.walk.back < history::Count()) Recall(editor.walk.back + 1);
            break;
        case Edit::kHistoryForward:
            if (editor.walk.back > 1) Recall(editor.walk.back - 1);
            break;
        case Edit::kHistoryOldest:
            if (history::Count() > 0) Recall(history::Count());
            break;
        case Edit::kHistoryNewest:
            if (history::Count() > 0) Recall(1);
            break;
        case Edit::kHistoryMatch: RecallMatching(); break;
        default: break;
    }
}

}  // namespace

void Begin(const Settings& terminal, int start, int width, DrawnBytesOut out) {
    editor.settings = terminal;
    editor.entry.length = 0;
    editor.entry.cursor = 0;
    editor.entry.overwrite = false;
    editor.walk = Walk{};
    editor.waiting_for_character = Edit::kNone;
    editor.popups.open = Popup::kNone;
    StartDrawing(editor.entry, terminal, start, width, out);
}

Outcome Apply(const KeyPress& key) {
    bool ended = false;
    if (editor.popups.open != Popup::kNone && TakePopupKey(key, ended)) {
        return ended ? Outcome::kEnded : Outcome::kGoesOn;
    }
    if (editor.waiting_for_character != Edit::kNone && key.edit != Edit::kNone &&
        TakeAwaitedCharacter(key)) {
        return Outcome::kGoesOn;
    }
    switch (key.edit) {
        case Edit::kNone: break;
        case Edit::kEnded: return Outcome::kEnded;
        case Edit::kInsert: InsertCharacter(key.bytes, key.length); break;
        case Edit::kEnter: return Finish();
        // Ctrl+D ends the input on an empty entry and, at the end of one, the
        // entry, as the terminal's own line mode does.
        case Edit::kDeleteOrEnd:
            if (editor.entry.length == 0) return Outcome::kEnded;
            if (editor.entry.cursor == editor.entry.length) return Finish();
            DeleteUnderCursor();
            break;
        case Edit::kToggleOverwrite: editor.entry.overwrite = !editor.entry.overwrite; break;
        case Edit::kHistoryBack:
        case Edit::kHistoryForward:
        case Edit::kHistoryOldest:
        case Edit::kHistoryNewest:
        case Edit::kHistoryMatch: WalkHistory(key.edit); break;
        case Edit::kHistoryList: OpenList(); break;
        case Edit::kHistoryNumber: OpenNumberQuestion(); break;
        case Edit::kLeft:
        case Edit::kRight:
        case Edit::kWordLeft:
        case Edit::kWordRight:
        case Edit::kHome:
        case Edit::kEnd: Move(key.edit); break;
        default: Change(key.edit); break;
    }
    return Outcome::kGoesOn;
}

Outcome EditEntry(ByteSource& source) {
    Outcome outcome = Outcome::kGoesOn;
    while (outcome == Outcome::kGoesOn) {
        outcome = Apply(ReadKeyPress(source, editor.settings));
    }
    return outcome;
}

void ClearHistory() { history::Clear(); }

const char* EntryBytes(std::size_t* length) {
    *length = editor.entry.length;
    return reinterpret_cast<const char*>(editor.entry.bytes);
}

// The pending rest holds a line of line_limit characters and its CR LF.
static_assert(entry_limit <= platform::delivery::line_limit);

void PresentEntry() {
    platform::delivery::PresentLine(reinterpret_cast<const char*>(editor.entry.bytes),
                                    editor.entry.length);
}

}  // namespace console80::editing
