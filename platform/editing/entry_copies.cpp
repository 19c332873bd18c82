// Only the keys that take from the previous entry live here: F1 and F3 copy
// its characters from the edit point's on, F2 and a character copy up to that
// character, F4 and a character delete the entry up to it. What they copy is
// written over the entry from the edit point, character for character, in
// either mode.

#include "platform/editing/editor_state.h"
#include "platform/editing/entry_history.h"
#include "platform/shared/characters.h"

namespace console80::editing::internal {
namespace {

// The previous entry, and where in it the edit point's character stands:
// characters are counted alike in both.
struct LastEntry {
    const unsigned char* bytes = nullptr;
    std::size_t length = 0;
    std::size_t at = 0;  // the offset of the edit point's character in it
};

bool FindLastEntry(LastEntry& previous) {
    if (history::Count() == 0) {
        return false;
    }
    previous.bytes = history::EntryBack(1, &previous.length);
    const std::size_t index = CharacterIndex(editor.entry.bytes, editor.entry.length,
                                             editor.entry.cursor, editor.settings.utf8);
    previous.at = CharacterOffset(previous.bytes, previous.length, index, editor.settings.utf8);
    return previous.at < previous.length;
}

// The previous entry's characters [previous.at, to) written over as many of
// the entry's from the edit point, which goes past them; nothing when the
// entry would grow past its limit.
void CopyFromPrevious(const LastEntry& previous, std::size_t to) {
    const std::size_t count = CharacterIndex(previous.bytes + previous.at, to - previous.at,
                                             to - previous.at, editor.settings.utf8);
    std::size_t replaced_end = editor.entry.cursor;
    for (std::size_t i = 0; i < count && replaced_end < editor.entry.length; ++i) {
        replaced_end = Next(replaced_end);
    }
    const std::size_t copied = to - previous.at;
    if (copied == 0 ||
        editor.entry.length - (replaced_end - editor.entry.cursor) + copied > entry_limit) {
        return;
    }
    Replace(editor.entry.cursor, replaced_end, previous.bytes + previous.at, copied);
    editor.entry.cursor += copied;
}

// F2 and a character: the previous entry up to that character, found after
// the edit point's own; nothing when it is not there.
void CopyUpTo(const KeyPress& key) {
    LastEntry previous;
    if (!FindLastEntry(previous)) {
        return;
    }
    const std::size_t to = FindCharacterAfter(previous.bytes, previous.length, previous.at,
                                              key.bytes, key.length, editor.settings.utf8);
    if (to < previous.length) {
        CopyFromPrevious(previous, to);
    }
}

// F4 and a character: the entry from the edit point up to that character,
// found after the edit point's own; nothing when it is not there.
void DeleteUpTo(const KeyPress& key) {
    const std::size_t to =
        FindCharacterAfter(editor.entry.bytes, editor.entry.length, editor.entry.cursor, key.bytes,
                           key.length, editor.settings.utf8);
    if (to < editor.entry.length) {
        Remove(editor.entry.cursor, to);
    }
}

}  // namespace

void CopyCharacter() {
    LastEntry previous;
    if (FindLastEntry(previous)) {
        CopyFromPrevious(previous, NextCharacter(previous.bytes, previous.length, previous.at,
                                                 editor.settings.utf8));
    }
}

void CopyRest() {
    LastEntry previous;
    if (FindLastEntry(previous)) {
        CopyFromPrevious(previous, previous.length);
    }
}

// The key after F2 or F4: its character is the one to go up to. Esc only
// gives up the wait; any other key gives it up and does what it does (but one
// that does nothing, which leaves the wait as it is).
bool TakeAwaitedCharacter(const KeyPress& key) {
    const Edit waiting = editor.waiting_for_character;
    editor.waiting_for_character = Edit::kNone;
    if (key.edit == Edit::kInsert) {
        if (waiting == Edit::kCopyUpTo) CopyUpTo(key);
        else DeleteUpTo(key);
        return true;
    }
    return key.edit == Edit::kClear;
}

}  // namespace console80::editing::internal
