// The portable line editor's keys on the entry, typed as a terminal sends
// them: the console's history and copy keys, Ctrl+Home and Ctrl+End, and the
// history at its limits of 50 entries and 16 KiB.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/editing/line_editing.h"
#include "tests/unit/editing_keys.h"

namespace {

namespace editing = console80::editing;
using editing::Outcome;
using editing_keys::kPause;

std::string drawing;
void IgnoreDrawing(const char*, std::size_t) {}
void KeepDrawing(const char* bytes, std::size_t count) { drawing.append(bytes, count); }

// Types `keys` into a fresh entry; gives the outcome of the last key.
Outcome TypeEntry(const std::string& keys, const editing::Settings& settings = {}) {
    auto source = editing_keys::Type(keys);
    editing::Begin(settings, 2, 80, IgnoreDrawing);
    Outcome outcome = Outcome::kGoesOn;
    while (outcome == Outcome::kGoesOn && !editing_keys::AllRead(source)) {
        outcome = editing::Apply(editing::ReadKeyPress(source, settings));
    }
    if (outcome == Outcome::kGoesOn) editing::Draw();
    return outcome;
}

// Runs of a byte written once with their length, so that a failure shows an
// entry of thousands of bytes in a few.
std::string Runs(const std::string& text) {
    std::string runs;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at;
        while (end < text.size() && text[end] == text[at]) ++end;
        if (end - at > 3) {
            runs += text[at] + std::string("*") + std::to_string(end - at) + " ";
        } else {
            runs.append(text, at, end - at);
        }
        at = end;
    }
    return runs;
}

std::string EntryText() {
    std::size_t length = 0;
    const char* bytes = editing::EntryBytes(&length);
    return std::string(bytes, length);
}

// Each earlier entry entered, then `keys` typed into the next one and a "|"
// after them, which shows where the edit point stands.
std::string Edited(const std::vector<std::string>& earlier, const std::string& keys) {
    editing::ClearHistory();
    for (const std::string& entry : earlier) {
        EXPECT_EQ(TypeEntry(entry + "\r"), Outcome::kDone) << entry;
    }
    TypeEntry(keys + "|");
    return EntryText();
}

const std::string kF1 = "\x1bOP";
const std::string kF2 = "\x1bOQ";
const std::string kF3 = "\x1bOR";
const std::string kF4 = "\x1bOS";
const std::string kF5 = "\x1b[15~";
const std::string kF8 = "\x1b[19~";
const std::string kPageUp = "\x1b[5~";
const std::string kPageDown = "\x1b[6~";
const std::string kUp = "\x1b[A";
const std::string kDown = "\x1b[B";
const std::string kLeft = "\x1b[D";
const std::string kRight = "\x1b[C";
const std::string kHome = "\x1b[H";
const std::string kEnd = "\x1b[F";
const std::string kInsert = "\x1b[2~";
const std::string kEsc = std::string("\x1b") + kPause;

struct Case {
    const char* what;
    std::vector<std::string> earlier;
    std::string keys;
    std::string entry;  // with "|" at the edit point
};

template <std::size_t count>
void CheckAll(const Case (&cases)[count]) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Runs(Edited(c.earlier, c.keys)), Runs(c.entry));
    }
}

TEST(LineEditorTest, F1CopiesOneCharacterOfThePreviousEntry) {
    const std::vector<std::string> previous = {"zzz", "abcdef"};
    const Case cases[] = {
        {"on an empty entry", previous, kF1, "a|"},
        {"three times", previous, kF1 + kF1 + kF1, "abc|"},
        {"the character at the same place", previous, "xy" + kF1, "xyc|"},
        {"over the character under the edit point", previous, "xyz" + kHome + kF1, "a|yz"},
        {"over it in overwrite mode too", previous, "xyz" + kInsert + kHome + kF1 + kInsert,
         "a|yz"},
        {"past the previous entry's end: nothing", previous, "abcdefgh" + kF1, "abcdefgh|"},
        {"without a previous entry: nothing", {}, kF1, "|"},
        {"a UTF-8 character whole",
         {"\xc3\xa9"
          "a"},
         kF1,
         "\xc3\xa9|"},
        {"a character with its combining mark", {"e\xcc\x81x"}, kF1 + kF1, "e\xcc\x81x|"},
        {"counted in characters, not bytes", {"\xc3\xa9\xc3\xa9z"}, "ab" + kF1, "abz|"},
    };
    CheckAll(cases);
}

TEST(LineEditorTest, F2AndACharacterCopyThePreviousEntryUpToIt) {
    const std::vector<std::string> previous = {"abcdef"};
    const Case cases[] = {
        {"up to d", previous, kF2 + "d", "abc|"},
        {"from the edit point", previous, "xy" + kF2 + "e", "xycd|"},
        {"over what stands there", previous, "xyzuvw" + kHome + kF2 + "d", "abc|uvw"},
        {"found after the edit point's own character only", previous, kF2 + "a", "|"},
        {"the edit point's own character, and again after it", {"abcabc"}, kF2 + "a", "abc|"},
        {"a character not there: nothing", previous, kF2 + "q", "|"},
        {"the character is not typed", previous, kF2 + "f" + kEnd, "abcde|"},
        {"Esc gives the wait up and leaves the entry", previous, "xy" + kF2 + kEsc, "xy|"},
        {"another key gives it up and does what it does", previous, "xy" + kF2 + kLeft, "x|y"},
        {"without a previous entry: nothing", {}, kF2 + "d", "|"},
        {"a UTF-8 character to go up to",
         {"ab\xc3\xa9"
          "c"},
         kF2 + "\xc3\xa9",
         "ab|"},
    };
    CheckAll(cases);
}

TEST(LineEditorTest, F3CopiesTheRestOfThePreviousEntry) {
    const std::vector<std::string> previous = {"abcdef"};
    const Case cases[] = {
        {"on an empty entry", previous, kF3, "abcdef|"},
        {"after what is typed", previous, "xy" + kF3, "xycdef|"},
        {"over the entry from its start", previous, "xyz" + kHome + kF3, "abcdef|"},
        {"a longer entry keeps its end", previous, "xyzuvwqrs" + kHome + kF3, "abcdef|qrs"},
        {"past the previous entry's end: nothing", previous, "abcdefgh" + kF3, "abcdefgh|"},
        {"after F1", previous, kF1 + kF3, "abcdef|"},
    };
    CheckAll(cases);
}

TEST(LineEditorTest, F4AndACharacterDeleteTheEntryUpToIt) {
    const Case cases[] = {
        {"from the start up to d", {}, "abcdef" + kHome + kF4 + "d", "|def"},
        {"from the middle", {}, "abcdef" + kHome + kRight + kF4 + "f", "a|f"},
        {"found after the edit point's own character only",
         {},
         "abcdef" + kHome + kF4 + "a",
         "|abcdef"},
        {"the edit point's own character, and again after it",
         {},
         "abcabc" + kHome + kF4 + "a",
         "|abc"},
        {"a character not there: nothing", {}, "abcdef" + kHome + kF4 + "q", "|abcdef"},
        {"at the end: nothing", {}, "abcdef" + kF4 + "a", "abcdef|"},
        {"Esc gives the wait up", {}, "abc" + kHome + kF4 + kEsc, "|abc"},
    };
    CheckAll(cases);
}

TEST(LineEditorTest, TheConsolesHistoryKeys) {
    const std::vector<std::string> three = {"1", "2", "3"};
    const std::vector<std::string> fruit = {"apple", "banana", "apricot", "avocado"};
    const Case cases[] = {
        {"F5 as Up", three, kF5, "3|"},
        {"F5 twice", three, kF5 + kF5, "2|"},
        {"Page Up: the oldest", three, kPageUp, "1|"},
        {"Page Up, then Down", three, kPageUp + kDown, "2|"},
        {"Page Down: the newest", three, kUp + kUp + kPageDown, "3|"},
        {"Page Up and Page Down without a history", {}, "x" + kPageUp + kPageDown, "x|"},
        {"F8: the newest that starts as typed, the edit point kept", fruit, "ap" + kF8, "ap|ricot"},
        {"F8 again: the next older one", fruit, "ap" + kF8 + kF8, "ap|ple"},
        {"F8 after the oldest: around to the newest", fruit, "ap" + kF8 + kF8 + kF8, "ap|ricot"},
        {"F8 on an empty entry: every entry starts so", fruit, kF8, "|avocado"},
        {"F8 without a match: nothing", fruit, "z" + kF8, "z|"},
        {"F8, then Up: the entry before the match", fruit, "ap" + kF8 + kUp, "banana|"},
        {"F8 with the edit point moved back", fruit, "avx" + kLeft + kF8, "av|ocado"},
        {"Ctrl+Home deletes to the start", {}, "abcdef" + kLeft + kLeft + "\x1b[1;5H", "|ef"},
        {"Ctrl+End deletes to the end", {}, "abcdef" + kHome + kRight + "\x1b[1;5F", "a|"},
        {"Ctrl+Shift+Left by words", {}, "ab cd\x1b[1;6D", "ab |cd"},
        {"Ctrl+Shift+Right by words", {}, "ab cd" + kHome + "\x1b[1;6C", "ab |cd"},
    };
    CheckAll(cases);
}

// A recalled entry left as it was is not kept again; one edited is.
TEST(LineEditorTest, WhatTheHistoryKeeps) {
    const Case cases[] = {
        {"the same as the newest is kept once", {"1", "2", "2"}, kUp + kUp, "1|"},
        {"a recalled entry entered unchanged", {"1", "2", kUp + kUp}, kUp + kUp, "1|"},
        {"a recalled entry edited", {"1", "2", kUp + kUp + "0"}, kUp, "10|"},
        {"an entry found by F8 entered unchanged", {"ab", "cd", "a" + kF8}, kUp + kUp, "ab|"},
        {"an empty entry", {"1", ""}, kUp, "1|"},
    };
    CheckAll(cases);
}

std::vector<std::string> Numbered(int count) {
    std::vector<std::string> entries;
    // Built by appending: GCC 12 at -O3 takes "e" + std::to_string(i) for an
    // overlapping copy and warns.
    for (int i = 1; i <= count; ++i) {
        std::string entry = "e";
        entry += std::to_string(i);
        entries.push_back(entry);
    }
    return entries;
}

std::string Repeated(const std::string& key, int count) {
    std::string keys;
    for (int i = 0; i < count; ++i) keys += key;
    return keys;
}

// The history holds 50 entries: one more drops the oldest; Down on the
// newest recalled one stays on it.
TEST(LineEditorTest, TheHistoryAtAndPastFiftyEntries) {
    const Case cases[] = {
        {"49 entries: the oldest", Numbered(49), kPageUp, "e1|"},
        {"50 entries: the oldest", Numbered(50), kPageUp, "e1|"},
        {"50 entries: Up 50 times", Numbered(50), Repeated(kUp, 50), "e1|"},
        {"50 entries: Up 51 times", Numbered(50), Repeated(kUp, 51), "e1|"},
        {"51 entries: the oldest is the second", Numbered(51), kPageUp, "e2|"},
        {"51 entries: Up 51 times", Numbered(51), Repeated(kUp, 51), "e2|"},
        {"60 entries: Up 49 times", Numbered(60), Repeated(kUp, 49), "e12|"},
        {"50 entries: Down on the newest recalled", Numbered(50), kUp + kDown, "e50|"},
        {"51 entries: Down on the newest recalled", Numbered(51), kUp + kDown + kDown, "e51|"},
        {"50 entries: Page Down, then Down", Numbered(50), kPageDown + kDown, "e50|"},
        {"50 entries: Down before any Up", Numbered(50), "x" + kDown, "x|"},
        {"50 entries: F1 from the newest", Numbered(50), "e5" + kF1, "e50|"},
        {"50 entries: F8 around them all", Numbered(50), "e1" + Repeated(kF8, 12), "e1|9"},
    };
    CheckAll(cases);
}

// 16 KiB of entries: four of 4095 bytes and one of 4 fill it exactly; a byte
// more drops the oldest, and no more than that.
TEST(LineEditorTest, TheHistoryAtAndPastSixteenKibibytes) {
    const std::string a(4095, 'a');
    const std::string b(4095, 'b');
    const std::string c(4095, 'c');
    const std::string d(4095, 'd');
    // An entry of 4095 bytes is full: the "|" after it is ignored.
    const Case cases[] = {
        {"16380 bytes", {a, b, c, d}, Repeated(kUp, 4), a},
        {"16384 bytes: the oldest still kept", {a, b, c, d, "wxyz"}, Repeated(kUp, 5), a},
        {"16384 bytes: the newest", {a, b, c, d, "wxyz"}, kUp, "wxyz|"},
        {"16385 bytes: the oldest dropped", {a, b, c, d, "vwxyz"}, Repeated(kUp, 5), b},
        {"16385 bytes: four left",
         {a, b, c, d, "vwxyz"},
         Repeated(kUp, 4) + kDown + kDown + kDown,
         "vwxyz|"},
        {"16383 bytes", {"1", "2", "3", a, b, c, d}, kPageUp, "1|"},
        {"only as many dropped as make room", {"1", "2", "3", a, b, c, d, "xy"}, kPageUp, "2|"},
    };
    CheckAll(cases);
    // Which of them Page Up brings back, by its first byte.
    const std::vector<std::vector<std::string>> histories = {{a, b, c, d, "wxyz"},
                                                             {a, b, c, d, "vwxyz"}};
    const char oldest[] = {'a', 'b'};
    for (std::size_t i = 0; i < histories.size(); ++i) {
        EXPECT_EQ(Edited(histories[i], kPageUp).substr(0, 1), std::string(1, oldest[i]));
    }
}

// A tab goes to the next multiple of 8, or to the last column where its row
// has none, as the terminal's own tab stops place the cursor: it never
// wraps, and in the last column it takes no cell.
TEST(LineEditorTest, ATabStopsAsTheTerminalsTabStopsDoAtAnyWidth) {
    struct Case {
        const char* what;
        int width;
        int start;
        std::string bytes;  // drawn for a tab and an x typed after it
    };
    const Case cases[] = {
        {"to the next multiple of 8", 30, 20, "    x"},
        {"at 30 columns from 26: to the last column", 30, 26, "   x"},
        {"at 30 columns from 29: no cell", 30, 29, "x"},
        {"at 80 columns from 76: to the last column, not past it", 80, 76, "   x"},
        {"at 80 columns from 79: no cell", 80, 79, "x"},
        {"at 80 columns from 70", 80, 70, "  x"},
        {"at 12 columns from 8: to the last column", 12, 8, "   x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editing::ClearHistory();
        const editing::Settings settings;
        drawing.clear();
        editing::Begin(settings, c.start, c.width, KeepDrawing);
        auto source = editing_keys::Type("\tx");
        while (!editing_keys::AllRead(source))
            editing::Apply(editing::ReadKeyPress(source, settings));
        editing::Draw();
        EXPECT_EQ(::testing::PrintToString(drawing), ::testing::PrintToString(c.bytes));
        EXPECT_EQ(EntryText(), "\tx");
    }
}

// Erasing any number of rows takes ESC [ K a row and one move each way, never
// a blank per cell: an entry of many rows from column 2 of 80, then one key.
TEST(LineEditorTest, AnEraseOfManyRowsTakesAnEraseARow) {
    struct Case {
        const char* what;
        std::size_t length;
        std::string keys;
        std::string bytes;
    };
    const auto rows = [](int count) {
        std::string erases;
        for (int i = 0; i < count; ++i) erases += "\n\x1b[K";
        return erases;
    };
    // 1,700 characters after column 2 end at column 22 of row 21; 4,000 at
    // column 2 of row 50; 2,000 at column 2 of row 25.
    const Case cases[] = {
        {"Ctrl+U at the end of 1,700", 1700, "\x15",
         "\x1b[21A\x1b[3G\x1b[K" + rows(20) + "\n\x1b[22X\x1b[21A\x1b[3G"},
        {"Esc on 4,000", 4000, kEsc, "\x1b[50A\x1b[K" + rows(49) + "\n\x1b[2X\x1b[50A\x1b[3G"},
        {"Home and Ctrl+K on 2,000", 2000, kHome + "\x0b",
         "\x1b[25A\x1b[K" + rows(24) + "\n\x1b[2X\x1b[25A\x1b[3G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editing::ClearHistory();
        const editing::Settings settings;
        editing::Begin(settings, 2, 80, KeepDrawing);
        const std::string typed = std::string(c.length, 'x') + c.keys;
        auto source = editing_keys::Type(typed);
        for (std::size_t i = 0; i < c.length; ++i)
            editing::Apply(editing::ReadKeyPress(source, settings));
        editing::Draw();
        drawing.clear();
        while (!editing_keys::AllRead(source))
            editing::Apply(editing::ReadKeyPress(source, settings));
        editing::Draw();
        EXPECT_EQ(::testing::PrintToString(drawing), ::testing::PrintToString(c.bytes));
    }
}

}  // namespace
