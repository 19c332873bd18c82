// Only the entry and its edits live here: the editing keys' effects on the
// entry's bytes and edit point, and the history of this process's entries.
// How keys are decoded lives in key_decoding.cpp, how the entry is drawn in
// line_drawing.cpp.
//
// The keys do what the console's own do: Insert switches between inserting
// and overwriting for the rest of the entry, Esc clears it, Up and Down walk
// the earlier entries, newest first. Words are separated by blanks.

#include <cstring>

#include "platform/editing/line_editing.h"

namespace console80::editing {
namespace {

Entry entry;
Settings settings;

// The entries of this process, oldest first, their bytes one after the other.
// An entry that is empty, or the same as the newest, is not kept again; nor is
// one recalled and left as it was.
constexpr std::size_t history_limit = 50;
constexpr std::size_t history_room = 16384;
struct History {
    unsigned char bytes[history_room];
    std::size_t lengths[history_limit];
    std::size_t count = 0;
    std::size_t used = 0;
};
History history;

// Which entry Up and Down have brought back: 0 for none, 1 for the newest.
struct Walk {
    std::size_t back = 0;
    bool edited = false;
};
Walk walk;

bool IsBlank(unsigned char byte) { return byte == ' ' || byte == '\t'; }

// ------------------------------------------------------------ Changes

void Replace(std::size_t from, std::size_t to, const unsigned char* bytes, std::size_t count) {
    const std::size_t tail = entry.length - to;
    std::memmove(entry.bytes + from + count, entry.bytes + to, tail);
    if (count > 0) {
        std::memcpy(entry.bytes + from, bytes, count);
    }
    entry.length = from + count + tail;
    walk.edited = true;
}

void Remove(std::size_t from, std::size_t to) {
    if (from < to) {
        Replace(from, to, nullptr, 0);
    }
}

std::size_t Previous(std::size_t at) {
    return PreviousCharacter(entry.bytes, entry.length, at, settings.utf8);
}
std::size_t Next(std::size_t at) {
    return NextCharacter(entry.bytes, entry.length, at, settings.utf8);
}

// A combining mark joins the character before the edit point; with none there
// it has nothing to mark and is dropped.
void InsertCharacter(const unsigned char* bytes, std::size_t count) {
    std::uint32_t code_point = bytes[0];
    const bool combining = settings.utf8 && bytes[0] >= 0x80 &&
                           DecodeUtf8(bytes, count, &code_point) == count &&
                           ColumnsOf(code_point) == 0;
    if (combining && entry.cursor == 0) {
        return;
    }
    const std::size_t replaced_end =
        entry.overwrite && !combining && entry.cursor < entry.length ? Next(entry.cursor) : entry.cursor;
    if (entry.length - (replaced_end - entry.cursor) + count > entry_limit) {
        return;
    }
    Replace(entry.cursor, replaced_end, bytes, count);
    entry.cursor += count;
}

// Blanks, then the word before them.
std::size_t StartOfWordBefore(std::size_t at) {
    while (at > 0 && IsBlank(entry.bytes[Previous(at)])) {
        at = Previous(at);
    }
    while (at > 0 && !IsBlank(entry.bytes[Previous(at)])) {
        at = Previous(at);
    }
    return at;
}

// The rest of this word, then the blanks after it: the start of the next word.
std::size_t StartOfNextWord(std::size_t at) {
    while (at < entry.length && !IsBlank(entry.bytes[at])) {
        at = Next(at);
    }
    while (at < entry.length && IsBlank(entry.bytes[at])) {
        at = Next(at);
    }
    return at;
}

// ------------------------------------------------------------ History

const unsigned char* HistoryEntry(std::size_t back, std::size_t* length) {
    const std::size_t index = history.count - back;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < index; ++i) {
        offset += history.lengths[i];
    }
    *length = history.lengths[index];
    return history.bytes + offset;
}

void DropOldest() {
    const std::size_t oldest = history.lengths[0];
    std::memmove(history.bytes, history.bytes + oldest, history.used - oldest);
    std::memmove(history.lengths, history.lengths + 1, (history.count - 1) * sizeof history.lengths[0]);
    history.used -= oldest;
    --history.count;
}

bool SameAsNewest() {
    if (history.count == 0) {
        return false;
    }
    std::size_t length = 0;
    const unsigned char* newest = HistoryEntry(1, &length);
    return length == entry.length && std::memcmp(newest, entry.bytes, length) == 0;
}

void Remember() {
    const bool unchanged_recall = walk.back != 0 && !walk.edited;
    if (entry.length == 0 || entry.length > history_room || unchanged_recall || SameAsNewest()) {
        return;
    }
    while (history.count == history_limit || history.used + entry.length > history_room) {
        DropOldest();
    }
    std::memcpy(history.bytes + history.used, entry.bytes, entry.length);
    history.lengths[history.count++] = entry.length;
    history.used += entry.length;
}

void Recall(std::size_t back) {
    std::size_t length = 0;
    const unsigned char* bytes = HistoryEntry(back, &length);
    std::memcpy(entry.bytes, bytes, length);
    entry.length = length;
    entry.cursor = length;
    walk.back = back;
    walk.edited = false;
}

// ------------------------------------------------------------ Keys

void DeleteUnderCursor() {
    if (entry.cursor < entry.length) {
        Remove(entry.cursor, Next(entry.cursor));
    }
}

void DeleteBeforeCursor() {
    if (entry.cursor > 0) {
        const std::size_t from = Previous(entry.cursor);
        Remove(from, entry.cursor);
        entry.cursor = from;
    }
}

Outcome Finish() {
    Remember();
    return Outcome::kDone;
}

void Move(Edit edit) {
    switch (edit) {
        case Edit::kLeft:
            if (entry.cursor > 0) entry.cursor = Previous(entry.cursor);
            break;
        case Edit::kRight:
            if (entry.cursor < entry.length) entry.cursor = Next(entry.cursor);
            break;
        case Edit::kWordLeft: entry.cursor = StartOfWordBefore(entry.cursor); break;
        case Edit::kWordRight: entry.cursor = StartOfNextWord(entry.cursor); break;
        case Edit::kHome: entry.cursor = 0; break;
        case Edit::kEnd: entry.cursor = entry.length; break;
        default: break;
    }
}

void Change(Edit edit) {
    switch (edit) {
        case Edit::kBackspace: DeleteBeforeCursor(); break;
        case Edit::kDelete: DeleteUnderCursor(); break;
        case Edit::kKillToEnd: Remove(entry.cursor, entry.length); break;
        case Edit::kKillToStart:
            Remove(0, entry.cursor);
            entry.cursor = 0;
            break;
        case Edit::kKillWordBefore: {
            const std::size_t from = StartOfWordBefore(entry.cursor);
            Remove(from, entry.cursor);
            entry.cursor = from;
            break;
        }
        case Edit::kClear:
            Remove(0, entry.length);
            entry.cursor = 0;
            break;
        default: break;
    }
}

}  // namespace

void Begin(const Settings& terminal, int start, int width, Emit emit) {
    settings = terminal;
    entry.length = 0;
    entry.cursor = 0;
    entry.overwrite = false;
    walk = Walk{};
    StartDrawing(entry, terminal, start, width, emit);
}

Outcome Apply(const KeyPress& key) {
    switch (key.edit) {
        case Edit::kNone: break;
        case Edit::kEnded: return Outcome::kEnded;
        case Edit::kInsert: InsertCharacter(key.bytes, key.length); break;
        case Edit::kEnter: return Finish();
        // Ctrl+D ends the input on an empty entry and, at the end of one, the
        // entry, as the terminal's own line mode does.
        case Edit::kDeleteOrEnd:
            if (entry.length == 0) return Outcome::kEnded;
            if (entry.cursor == entry.length) return Finish();
            DeleteUnderCursor();
            break;
        case Edit::kToggleOverwrite: entry.overwrite = !entry.overwrite; break;
        case Edit::kHistoryBack:
            if (walk.back < history.count) Recall(walk.back + 1);
            break;
        case Edit::kHistoryForward:
            if (walk.back > 1) Recall(walk.back - 1);
            break;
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

void ClearHistory() { history.count = history.used = 0; }

const char* EntryBytes(std::size_t* length) {
    *length = entry.length;
    return reinterpret_cast<const char*>(entry.bytes);
}

}  // namespace console80::editing
