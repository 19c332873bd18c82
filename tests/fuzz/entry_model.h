// A model of the line editor's entry, written from the keys' rules alone: the
// characters (a base and its combining marks), the edit point, overwrite
// mode and the history of this process's entries. The fuzzers hold the
// editor to it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/editing/line_editing.h"

namespace entry_model {

using console80::editing::Outcome;

// The longest entry, in bytes; what does not fit is ignored.
constexpr std::size_t kLimit = 4095;

// What a key does to the entry.
enum class Op {
    kLeft,
    kRight,
    kWordLeft,
    kWordRight,
    kHome,
    kEnd,
    kBackspace,
    kDelete,
    kDeleteOrEnd,
    kInsert,
    kClear,
    kUp,
    kDown,
    kKillToEnd,
    kKillToStart,
    kKillWord,
    kEnter,
    kIgnored,
    kCharacter,
    kResize,
    kCopyCharacter,
    kCopyUpTo,
    kCopyRest,
    kDeleteUpTo,
    kMatch,
    kOldest,
    kNewest,
    kList,    // F7
    kNumber,  // F9
};

// F7's list or F9's question, while open.
enum class Popup { kNone, kList, kNumber };

struct Character {
    std::string bytes;
    int columns = 1;
    bool tab = false;
};

inline bool IsBlank(const Character& c) { return c.bytes[0] == ' ' || c.tab; }

inline Character CharacterOf(const std::string& bytes) {
    Character c;
    c.bytes = bytes;
    c.tab = bytes == "\t";
    if (static_cast<unsigned char>(bytes[0]) >= 0x80) {
        std::uint32_t code_point = 0;
        console80::editing::DecodeUtf8(reinterpret_cast<const unsigned char*>(bytes.data()),
                                       bytes.size(), &code_point);
        c.columns = console80::editing::ColumnsOf(code_point);
    }
    return c;
}

// The first code point of a character: what F2 and F4 compare with the key.
inline std::string FirstCodePoint(const std::string& bytes, bool utf8) {
    std::size_t n = 1;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (utf8 && lead >= 0xF0) n = 4;
    else if (utf8 && lead >= 0xE0) n = 3;
    else if (utf8 && lead >= 0xC0) n = 2;
    return bytes.substr(0, n);
}

struct Model {
    bool utf8 = true;
    Op waiting = Op::kIgnored;  // F2 or F4 waiting for its character
    std::vector<Character> characters;
    std::size_t cursor = 0;
    bool overwrite = false;
    std::vector<std::string> history;
    std::size_t back = 0;
    bool edited = false;
    std::size_t length = 0;  // of the entry, in bytes
    std::size_t changes =
        0;  // counts every change of the characters, so that a check can skip an unchanged entry
    Popup popup = Popup::kNone;
    std::size_t selected = 0;       // F7's mark, 0 the oldest entry
    std::string digits;             // typed after F9
    std::size_t page = 23;          // Page Up and Page Down in the list: the screen's rows less one
    bool list_over_screen = false;  // on the alternate screen, which a resize leaves

    // The entry's length in bytes, kept as it changes: counted afresh, every
    // key of a long entry would cost the whole entry.
    std::size_t Bytes() const { return length; }
    std::string Text() const {
        std::string text;
        for (const Character& c : characters) text += c.bytes;
        return text;
    }
    std::vector<Character> Parse(const std::string& text) const {
        std::vector<Character> characters;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t n = 1;
            const auto lead = static_cast<unsigned char>(text[i]);
            if (utf8 && lead >= 0xF0) n = 4;
            else if (utf8 && lead >= 0xE0) n = 3;
            else if (utf8 && lead >= 0xC0) n = 2;
            Character c = CharacterOf(text.substr(i, n));
            if (c.columns == 0 && !characters.empty()) {
                characters.back().bytes += c.bytes;
            } else {
                characters.push_back(c);
            }
            i += n;
        }
        return characters;
    }
    void Load(const std::string& text) {
        ++changes;
        length = text.size();
        characters = Parse(text);
        cursor = characters.size();
    }
    void Remove(std::size_t from, std::size_t to) {
        if (from >= to) return;
        ++changes;
        for (std::size_t i = from; i < to; ++i) length -= characters[i].bytes.size();
        characters.erase(characters.begin() + static_cast<long>(from),
                         characters.begin() + static_cast<long>(to));
        edited = true;
    }
    void Insert(const std::string& bytes) {
        ++changes;
        const Character c = CharacterOf(bytes);
        if (c.columns == 0) {
            if (cursor == 0 || Bytes() + bytes.size() > kLimit) return;
            characters[cursor - 1].bytes += bytes;
            length += bytes.size();
            edited = true;
            return;
        }
        const bool replace = overwrite && cursor < characters.size();
        const std::size_t replaced = replace ? characters[cursor].bytes.size() : 0;
        if (Bytes() - replaced + bytes.size() > kLimit) return;
        length = length - replaced + bytes.size();
        if (replace) {
            characters[cursor] = c;
        } else {
            characters.insert(characters.begin() + static_cast<long>(cursor), c);
        }
        ++cursor;
        edited = true;
    }
    std::size_t WordBefore(std::size_t at) const {
        while (at > 0 && IsBlank(characters[at - 1])) --at;
        while (at > 0 && !IsBlank(characters[at - 1])) --at;
        return at;
    }
    std::size_t NextWord(std::size_t at) const {
        while (at < characters.size() && !IsBlank(characters[at])) ++at;
        while (at < characters.size() && IsBlank(characters[at])) ++at;
        return at;
    }
    void Remember() {
        const std::string text = Text();
        if (text.empty() || (back != 0 && !edited) ||
            (!history.empty() && history.back() == text)) {
            return;
        }
        std::size_t used = text.size();
        for (const std::string& h : history) used += h.size();
        while (history.size() == 50 || used > 16384) {
            used -= history.front().size();
            history.erase(history.begin());
        }
        history.push_back(text);
    }
    void Recall(std::size_t k) {
        Load(history[history.size() - k]);
        back = k;
        edited = false;
    }
    // The previous entry's characters [from, to) over as many of the entry's
    // from the edit point; nothing when the entry would grow past its limit.
    void CopyFrom(const std::vector<Character>& previous, std::size_t from, std::size_t to) {
        if (to <= from) return;
        const std::size_t replaced_end = std::min(characters.size(), cursor + (to - from));
        std::size_t replaced = 0;
        for (std::size_t i = cursor; i < replaced_end; ++i) replaced += characters[i].bytes.size();
        std::size_t copied = 0;
        for (std::size_t i = from; i < to; ++i) copied += previous[i].bytes.size();
        if (Bytes() - replaced + copied > kLimit) return;
        Remove(cursor, replaced_end);
        ++changes;
        edited = true;
        characters.insert(characters.begin() + static_cast<long>(cursor),
                          previous.begin() + static_cast<long>(from),
                          previous.begin() + static_cast<long>(to));
        length += copied;
        cursor += to - from;
    }
    // F1, F3 and F2 with a character: from the edit point's character on.
    void Copy(Op op, const std::string& character) {
        if (history.empty()) return;
        const std::vector<Character> previous = Parse(history.back());
        const std::size_t at = cursor;
        if (at >= previous.size()) return;
        std::size_t to = op == Op::kCopyCharacter ? at + 1 : previous.size();
        if (op == Op::kCopyUpTo) {
            to = at + 1;
            while (to < previous.size() && FirstCodePoint(previous[to].bytes, utf8) != character)
                ++to;
            if (to == previous.size()) return;
        }
        CopyFrom(previous, at, to);
    }
    void DeleteUpTo(const std::string& character) {
        if (cursor >= characters.size()) return;
        std::size_t to = cursor + 1;
        while (to < characters.size() && FirstCodePoint(characters[to].bytes, utf8) != character)
            ++to;
        if (to < characters.size()) Remove(cursor, to);
    }
    // F8: the next older entry that starts with the characters before the
    // edit point, around to the newest after the oldest.
    void RecallMatching() {
        std::string prefix;
        for (std::size_t i = 0; i < cursor; ++i) prefix += characters[i].bytes;
        const std::size_t count = history.size();
        for (std::size_t step = 1; step <= count; ++step) {
            const std::size_t k = (back + step - 1) % count + 1;
            const std::string& candidate = history[count - k];
            if (candidate.compare(0, prefix.size(), prefix) != 0 ||
                candidate.size() < prefix.size())
                continue;
            // The prefix must end where a character of the candidate ends.
            std::size_t ends = 0;
            std::size_t kept = 0;
            for (const Character& c : Parse(candidate)) {
                if (ends >= prefix.size()) break;
                ends += c.bytes.size();
                ++kept;
            }
            if (ends != prefix.size()) continue;
            Recall(k);
            cursor = kept;
            return;
        }
    }
    // The key after F2 or F4: a character is the one to go up to; Esc only
    // gives the wait up; any other key (but one that does nothing) gives it
    // up and does what it does. True when the key is spent.
    bool TakeAwaited(Op op, const std::string& character) {
        if (waiting == Op::kIgnored || op == Op::kIgnored || op == Op::kResize) return false;
        const Op awaited = waiting;
        waiting = Op::kIgnored;
        if (op == Op::kCharacter) {
            if (awaited == Op::kCopyUpTo) Copy(awaited, character);
            else DeleteUpTo(character);
            return true;
        }
        return op == Op::kClear;
    }
    // F7 and F9 open on an earlier entry only; F7's mark starts on the one
    // Up and Down last brought back, or the newest.
    void Open(Op op) {
        if (history.empty()) return;
        popup = op == Op::kList ? Popup::kList : Popup::kNumber;
        selected = history.size() - (back > 0 ? back : 1);
        digits.clear();
    }
    // A key in the list: a move, Enter or Esc (or F7); any other does nothing.
    void TakeListKey(Op op) {
        const std::size_t last = history.size() - 1;
        switch (op) {
            case Op::kUp:
                if (selected > 0) --selected;
                break;
            case Op::kDown:
                if (selected < last) ++selected;
                break;
            case Op::kOldest: selected = selected > page ? selected - page : 0; break;
            case Op::kNewest: selected = last - selected > page ? selected + page : last; break;
            case Op::kHome: selected = 0; break;
            case Op::kEnd: selected = last; break;
            case Op::kEnter:
                popup = Popup::kNone;
                Recall(history.size() - selected);
                break;
            case Op::kClear:
            case Op::kList: popup = Popup::kNone; break;
            default: break;
        }
    }
    // A key after F9: up to 5 digits, Backspace, Enter (a number past the
    // newest, or none, leaves the line as it was) or Esc; any other does nothing.
    void TakeNumberKey(Op op, const std::string& character) {
        if (op == Op::kCharacter && character.size() == 1 && character[0] >= '0' &&
            character[0] <= '9' && digits.size() < 5) {
            digits += character;
        } else if (op == Op::kBackspace && !digits.empty()) {
            digits.pop_back();
        } else if (op == Op::kEnter) {
            popup = Popup::kNone;
            const std::size_t number = digits.empty() ? 0 : std::stoul(digits);
            if (!digits.empty() && number < history.size()) Recall(history.size() - number);
        } else if (op == Op::kClear) {
            popup = Popup::kNone;
        }
    }
    // True when the key went to an open list or question. A resize takes the
    // terminal back from the alternate screen, and the list there closes.
    bool TakePopupKey(Op op, const std::string& character) {
        if (popup == Popup::kNone) return false;
        if (op == Op::kResize) {
            if (popup == Popup::kList && list_over_screen) popup = Popup::kNone;
            return true;
        }
        if (popup == Popup::kList) {
            TakeListKey(op);
        } else {
            TakeNumberKey(op, character);
        }
        return true;
    }
    void Start() {
        ++changes;
        popup = Popup::kNone;
        length = 0;
        characters.clear();
        cursor = 0;
        overwrite = false;
        back = 0;
        edited = false;
        waiting = Op::kIgnored;
    }
    // What the editor should do with the key: kGoesOn, kDone or kEnded.
    Outcome Apply(Op op, const std::string& character = "") {
        if (TakePopupKey(op, character)) return Outcome::kGoesOn;
        if (TakeAwaited(op, character)) return Outcome::kGoesOn;
        switch (op) {
            case Op::kLeft:
                if (cursor > 0) --cursor;
                break;
            case Op::kRight:
                if (cursor < characters.size()) ++cursor;
                break;
            case Op::kWordLeft: cursor = WordBefore(cursor); break;
            case Op::kWordRight: cursor = NextWord(cursor); break;
            case Op::kHome: cursor = 0; break;
            case Op::kEnd: cursor = characters.size(); break;
            case Op::kBackspace:
                if (cursor > 0) {
                    Remove(cursor - 1, cursor);
                    --cursor;
                }
                break;
            case Op::kDelete:
                Remove(cursor, cursor < characters.size() ? cursor + 1 : cursor);
                break;
            case Op::kDeleteOrEnd:
                if (characters.empty()) return Outcome::kEnded;
                if (cursor == characters.size()) {
                    Remember();
                    return Outcome::kDone;
                }
                Remove(cursor, cursor + 1);
                break;
            case Op::kInsert: overwrite = !overwrite; break;
            case Op::kClear:
                Remove(0, characters.size());
                cursor = 0;
                break;
            case Op::kUp:
                if (back < history.size()) Recall(back + 1);
                break;
            case Op::kDown:
                if (back > 1) Recall(back - 1);
                break;
            case Op::kKillToEnd: Remove(cursor, characters.size()); break;
            case Op::kKillToStart:
                Remove(0, cursor);
                cursor = 0;
                break;
            case Op::kKillWord: {
                const std::size_t from = WordBefore(cursor);
                Remove(from, cursor);
                cursor = from;
                break;
            }
            case Op::kEnter: Remember(); return Outcome::kDone;
            case Op::kCharacter: Insert(character); break;
            case Op::kCopyCharacter:
            case Op::kCopyRest: Copy(op, character); break;
            case Op::kCopyUpTo:
            case Op::kDeleteUpTo: waiting = op; break;
            case Op::kMatch: RecallMatching(); break;
            case Op::kOldest:
                if (!history.empty()) Recall(history.size());
                break;
            case Op::kNewest:
                if (!history.empty()) Recall(1);
                break;
            case Op::kList:
            case Op::kNumber: Open(op); break;
            case Op::kIgnored:
            case Op::kResize: break;
        }
        return Outcome::kGoesOn;
    }
};

}  // namespace entry_model
