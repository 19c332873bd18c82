// Every editing key on entries taller than the screen, on screens of one row
// and more, on xterm: after each key the screen shows a run of the entry's
// rows as they lie from the prompt, the cursor's among them and the cursor on
// its cell, with nothing on the rows past the entry's end; Enter delivers
// the entry as edited.
#include <algorithm>
#include <string>
#include <vector>

#include "pty_session.h"

namespace e2e {
namespace {

std::string EditorFixture() { return E2E_EDITOR_FIXTURE_PATH; }

class TallEntriesTest : public PtyTest {};

const std::string kPrompt = "> ";
constexpr std::size_t kDelivered = 128;  // the fixture's read

std::string Trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// Words of five letters, a blank after each.
std::string Words(int length, int step = 7) {
    std::string text;
    for (int i = 0; i < length; ++i)
        text += i % 6 == 5 ? ' ' : static_cast<char>('a' + (i * step) % 26);
    return text;
}

std::string Repeated(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += key;
    return keys;
}

const std::string kUp = "\x1b[A";
const std::string kDown = "\x1b[B";

struct Size {
    int rows;
    int cols;
    int length;  // of the entry typed first
};

// What the entry and its cursor are after the keys.
struct Edited {
    std::string entry;
    std::size_t cursor;
};

// A key (or a few) on the entry `typed`, and what it makes of it. Each item
// of `keys` is typed once the program waits again.
struct Key {
    const char* what;
    std::vector<std::string> keys;
    Edited (*edited)(const std::string& typed);
};

std::string Cut(const std::string& text, std::size_t from, std::size_t to) {
    return text.substr(0, from) + text.substr(to);
}

std::size_t Half(const std::string& typed) { return typed.size() / 2; }
// Where Left or Ctrl+B typed Half times from the end leaves the cursor.
std::size_t Mid(const std::string& typed) { return typed.size() - Half(typed); }

const Key kKeys[] = {
    {"typed through",
     {},
     [](const std::string& t) {
         return Edited{t, t.size()};
     }},
    {"Home",
     {"\x01"},
     [](const std::string& t) {
         return Edited{t, 0};
     }},
    {"Home, then a character",
     {"\x01", "X"},
     [](const std::string& t) {
         return Edited{"X" + t, 1};
     }},
    {"Home, then End",
     {"\x01", "\x05"},
     [](const std::string& t) {
         return Edited{t, t.size()};
     }},
    {"Home, then Delete",
     {"\x01", "\x1b[3~"},
     [](const std::string& t) {
         return Edited{t.substr(1), 0};
     }},
    {"Home, then Down (the newest stays)",
     {"\x01", kDown},
     [](const std::string& t) {
         return Edited{t, 0};
     }},
    {"Left to the middle",
     {"<half \x1b[D>"},
     [](const std::string& t) {
         return Edited{t, t.size() - Half(t)};
     }},
    {"Ctrl+B to the middle, then a character",
     {"<half \x02>", "X"},
     [](const std::string& t) {
         return Edited{t.substr(0, Mid(t)) + "X" + t.substr(Mid(t)), Mid(t) + 1};
     }},
    {"Ctrl+B to the middle, then Backspace",
     {"<half \x02>", "\x7f"},
     [](const std::string& t) {
         return Edited{Cut(t, Mid(t) - 1, Mid(t)), Mid(t) - 1};
     }},
    {"Ctrl+B to the middle, then Delete",
     {"<half \x02>", "\x1b[3~"},
     [](const std::string& t) {
         return Edited{Cut(t, Mid(t), Mid(t) + 1), Mid(t)};
     }},
    {"Ctrl+B to the middle, then Ctrl+U",
     {"<half \x02>", "\x15"},
     [](const std::string& t) {
         return Edited{t.substr(Mid(t)), 0};
     }},
    {"Ctrl+B to the middle, then Ctrl+K",
     {"<half \x02>", "\x0b"},
     [](const std::string& t) {
         return Edited{t.substr(0, Mid(t)), Mid(t)};
     }},
    {"Ctrl+B to the middle, then Ctrl+Home",
     {"<half \x02>", "\x1b[1;5H"},
     [](const std::string& t) {
         return Edited{t.substr(Mid(t)), 0};
     }},
    {"Ctrl+B to the middle, then Ctrl+End",
     {"<half \x02>", "\x1b[1;5F"},
     [](const std::string& t) {
         return Edited{t.substr(0, Mid(t)), Mid(t)};
     }},
    {"Ctrl+B to the middle, Insert, then two characters over it",
     {"<half \x02>", "\x1b[2~", "XY"},
     [](const std::string& t) {
         std::string e = t;
         e.replace(Mid(t), 2, "XY");
         return Edited{e, Mid(t) + 2};
     }},
    {"Home, then Ctrl+Right twice",
     {"\x01", "\x1b[1;5C", "\x1b[1;5C"},
     [](const std::string& t) {
         return Edited{t, 12};
     }},
    {"Ctrl+Left three times from the end",
     {"\x1b[1;5D", "\x1b[1;5D", "\x1b[1;5D"},
     [](const std::string& t) {
         // The entry's words start every 6 characters.
         return Edited{t, (t.size() - 1) / 6 * 6 - 12};
     }},
    {"Ctrl+W at the end",
     {"\x17"},
     [](const std::string& t) {
         std::size_t start = t.find_last_of(' ', t.size() - 2);
         start = start == std::string::npos ? 0 : start + 1;
         return Edited{t.substr(0, start), start};
     }},
    {"Home, Right to the middle, then End",
     {"\x01", "<half \x06>", "\x05"},
     [](const std::string& t) {
         return Edited{t, t.size()};
     }},
    {"Backspace at the end",
     {"\x7f"},
     [](const std::string& t) {
         return Edited{t.substr(0, t.size() - 1), t.size() - 1};
     }},
    {"Esc",
     {"\x1b"},
     [](const std::string&) {
         return Edited{"", 0};
     }},
    {"Esc, then a character",
     {"\x1b", "Z"},
     [](const std::string&) {
         return Edited{"Z", 1};
     }},
};

// The keys of an item, with "<half K>" standing for K typed as many times as
// half the entry has characters.
std::string KeysOf(const std::string& item, const std::string& typed) {
    if (item.rfind("<half ", 0) == 0 && item.back() == '>')
        return Repeated(item.substr(6, item.size() - 7), static_cast<int>(Half(typed)));
    return item;
}

// Row `row` of the cells laid out from the prompt's, `width` to a row.
std::string LaidRow(const std::string& laid, long row, int width) {
    const std::size_t from = static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
    return from < laid.size() ? laid.substr(from, static_cast<std::size_t>(width)) : "";
}

// The screen shows rows k, k + 1, ... of the entry as laid out from the
// prompt (its first row with the prompt, or with the prompt's cells blank
// once the prompt has left the top), where k puts the cursor's row on the
// entry's, and the cursor stands on the cursor's cell. Only where the prompt
// stands below the screen's top (`text_above`) do rows above it show what
// was written before.
void ExpectShown(const ScreenSnapshot& screen, const Edited& edited, int width,
                 bool text_above = false) {
    const std::string laid = kPrompt + edited.entry;
    const std::size_t cell = kPrompt.size() + edited.cursor;
    long cursor_row = static_cast<long>(cell / static_cast<std::size_t>(width));
    int cursor_col = static_cast<int>(cell % static_cast<std::size_t>(width));
    // At the end of a full row the terminal may hold the cursor in its last
    // column, a wrap pending.
    if (edited.cursor == edited.entry.size() && cursor_col == 0 && cursor_row > 0 &&
        screen.cursor.col == width - 1) {
        --cursor_row;
        cursor_col = width - 1;
    }
    ASSERT_EQ(screen.cursor.col, cursor_col) << screen.Rows();
    const long top = cursor_row - screen.cursor.row;
    if (!text_above) {
        ASSERT_GE(top, 0) << "the screen shows rows above the prompt's\n" << screen.Rows();
    }
    for (int row = 0; row < screen.rows; ++row) {
        if (top + row < 0) continue;
        const std::string shown = Trimmed(screen.RowText(row));
        const std::string want = Trimmed(LaidRow(laid, top + row, width));
        if (top + row == 0 && shown != want) {
            std::string without_prompt = want;
            without_prompt.replace(0, std::min(kPrompt.size(), want.size()),
                                   std::string(std::min(kPrompt.size(), want.size()), ' '));
            EXPECT_EQ(shown, Trimmed(without_prompt)) << "row " << row << "\n" << screen.Rows();
        } else {
            EXPECT_EQ(shown, want) << "row " << row << "\n" << screen.Rows();
        }
    }
}

void RunKey(const Size& size, const Key& key) {
    const std::string typed = Words(size.length);
    const Edited edited = key.edited(typed);
    PtySession session(EditorFixture(), {"prompt=" + kPrompt}, size.rows, size.cols);
    session.WaitForInput();
    session.Type(typed);
    session.WaitForInput();
    for (const std::string& item : key.keys) {
        const std::string keys = KeysOf(item, typed);
        if (keys.empty()) continue;
        session.Type(keys);
        session.WaitForInput();
    }
    ExpectShown(session.Screen(), edited, size.cols);
    session.Type("\r");
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    // Built by appending: GCC's -O3 takes a literal put in front of a
    // temporary string for an overlapping copy (-Wrestrict).
    std::string delivered = "[";
    delivered += edited.entry.substr(0, kDelivered);
    delivered += ']';
    EXPECT_NE(session.RawOutput().find(delivered), std::string::npos) << delivered;
}

// Three rows of 40, two of 20, one of 30, and five of 80 with an entry a
// byte short of the limit of 4095, so that a character inserted still fits.
const Size kSizes[] = {{3, 40, 150}, {2, 20, 101}, {1, 30, 97}, {5, 80, 4094}};

TEST_F(TallEntriesTest, EveryKeyOnEveryScreen) {
    for (const Size& size : kSizes) {
        for (const Key& key : kKeys) {
            SCOPED_TRACE(std::to_string(size.rows) + " x " + std::to_string(size.cols) + ", " +
                         std::to_string(size.length) + " characters: " + key.what);
            RunKey(size, key);
        }
    }
}

// The history's keys between entries taller than the screen and a short one
// ("short", then a tall one, entered first): each entry brought back is drawn
// around its cursor, also where it differs from the typed one above the
// screen's top; F7's list closed leaves the screen as it was.
TEST_F(TallEntriesTest, TheHistorysKeysBetweenTallAndShortEntries) {
    for (const Size& size : {Size{3, 40, 120}, Size{1, 30, 100}, Size{2, 20, 90}}) {
        SCOPED_TRACE(std::to_string(size.rows) + " x " + std::to_string(size.cols));
        const std::string tall = Words(size.length);
        const std::string other = Words(size.length, 11);
        PtySession session(EditorFixture(), {"prompt=" + kPrompt, "lines=3"}, size.rows, size.cols);
        const auto type = [&session](const std::string& keys) {
            session.Type(keys);
            session.WaitForInput();
        };
        session.WaitForInput();
        type("short\r");
        type(tall + "\r");
        type(other);
        // Up draws the screen around the edit point, not the rows above its
        // top: at most a screenful and a few moves.
        const std::size_t before_up = session.RawOutput().size();
        type(kUp);
        ExpectShown(session.Screen(), {tall, tall.size()}, size.cols);
        EXPECT_LE(session.RawOutput().size() - before_up,
                  static_cast<std::size_t>(size.rows * size.cols + 10));
        type("\x01");
        ExpectShown(session.Screen(), {tall, 0}, size.cols);
        type("\x1b[18~");  // F7's list, closed by Esc
        type("\x1b");
        ExpectShown(session.Screen(), {tall, 0}, size.cols);
        type(kUp);
        ExpectShown(session.Screen(), {"short", 5}, size.cols);
        type(kDown);
        ExpectShown(session.Screen(), {tall, tall.size()}, size.cols);
        for (const char* number : {"0", "1"}) {  // F9: "short", then the tall one
            type("\x1b[20~");
            type(number);
            type("\r");
            if (number[0] == '0') ExpectShown(session.Screen(), {"short", 5}, size.cols);
        }
        ExpectShown(session.Screen(), {tall, tall.size()}, size.cols);
        session.Type("\r");
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_NE(session.RawOutput().rfind("[" + tall + "]"), std::string::npos);
    }
}

}  // namespace
}  // namespace e2e
