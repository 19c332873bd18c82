// The console's keys that pick an earlier entry by its place among all of
// them, on an 80 x 25 terminal: F7's list (on xterm's alternate screen, and
// in the entry's place on the Linux console, which has none) and F9's
// question, after the entries "one", "two" and "three".
#include <csignal>
#include <string>
#include <vector>

#include "pty_session.h"
#include "target_command.h"

namespace e2e {
namespace {

std::string EditorFixture() { return E2E_EDITOR_FIXTURE_PATH; }

class HistoryKeysTest : public PtyTest {};

const std::string kF7 = "\x1b[18~";
const std::string kF9 = "\x1b[20~";
const std::string kUp = "\x1b[A";
const std::string kDown = "\x1b[B";
const std::string kPageUp = "\x1b[5~";
const std::string kPageDown = "\x1b[6~";
const std::string kHome = "\x1b[H";
const std::string kEnd = "\x1b[F";

std::string Trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// A row and the cursor as RenderScreen shows them.
std::string Shown(const std::string& row) { return Trimmed(row) + "|\n"; }
std::string ShownCursor(int row, int col) {
    return "cursor " + std::to_string(row) + "," + std::to_string(col) + "\n";
}

// The fixture on TERM `term`, three entries typed, and "ab" at the fourth
// prompt, on row 6.
struct Session {
    explicit Session(const char* term) : pty(kHostProgram, "/usr/bin/env", Command(term)) {
        for (const char* entry : {"one\r", "two\r", "three\r", "ab"}) {
            pty.WaitForInput();
            pty.Type(entry);
        }
        pty.WaitForInput();
    }
    static std::vector<std::string> Command(const char* term) {
        std::vector<std::string> command = {std::string("TERM=") + term};
        for (const std::string& word : test_support::TargetCommand(E2E_EDITOR_FIXTURE_PATH))
            command.push_back(word);
        command.push_back("lines=4");
        return command;
    }
    void Type(const std::string& keys) {
        pty.Type(keys);
        pty.WaitForInput();
    }
    // The fourth entry, as delivered after Enter.
    std::string Delivered() {
        pty.Type("\r");
        EXPECT_EQ(pty.WaitForExit(), ExitStatus::Exited(0));
        return Trimmed(pty.Screen().RowText(7));
    }
    PtySession pty;
};

struct Pick {
    const char* what;
    std::string keys;  // after F7, or F9
    std::string delivered;
};

// On xterm the list covers the screen, the newest marked; the keys move the
// mark; Enter takes the marked entry into the line, and Esc, Enter or F7
// again bring the screen back as it was, the cursor where it stood.
TEST_F(HistoryKeysTest, TheListOnTheAlternateScreen) {
    {
        Session session("xterm");
        const std::string before = RenderScreen(session.pty.Screen());
        session.Type(kF7);
        const ScreenSnapshot list = session.pty.Screen();
        EXPECT_EQ(RenderScreen(list), Shown(" 0: one") + Shown(" 1: two") + Shown("{1:>2: three}") +
                                          ShownCursor(2, 0) +
                                          "{1} fg=default bg=default reverse\n");
        session.Type(kUp);
        EXPECT_EQ(Trimmed(session.pty.Screen().RowText(1)), ">1: two");
        EXPECT_EQ(Trimmed(session.pty.Screen().RowText(2)), " 2: three");
        session.Type("\x1b");
        EXPECT_EQ(RenderScreen(session.pty.Screen()), before);
        EXPECT_EQ(session.Delivered(), "[ab]");
    }
    const Pick picks[] = {
        {"Enter on the newest", "\r", "[three]"},
        {"Up", kUp + "\r", "[two]"},
        {"Up past the oldest", kUp + kUp + kUp + kUp + "\r", "[one]"},
        {"Down past the newest", kDown + "\r", "[three]"},
        {"Home", kHome + "\r", "[one]"},
        {"End after Home", kHome + kEnd + "\r", "[three]"},
        {"Page Up", kPageUp + "\r", "[one]"},
        {"Page Down after Home", kHome + kPageDown + "\r", "[three]"},
        {"Esc", "\x1b", "[ab]"},
        {"F7 again", kF7, "[ab]"},
        {"a character does nothing", "x\r", "[three]"},
    };
    for (const Pick& pick : picks) {
        SCOPED_TRACE(pick.what);
        Session session("xterm");
        session.Type(kF7);
        session.Type(pick.keys);
        EXPECT_EQ(Trimmed(session.pty.Screen().RowText(6)),
                  "> " + pick.delivered.substr(1, pick.delivered.size() - 2));
        EXPECT_EQ(session.Delivered(), pick.delivered);
    }
}

// The Linux console has no alternate screen: the list's current entry, with
// its number, stands in the entry's place, and nothing else on the screen
// changes.
TEST_F(HistoryKeysTest, TheListInTheEntrysPlace) {
    Session session("linux");
    const ScreenSnapshot before = session.pty.Screen();
    session.Type(kF7);
    EXPECT_EQ(Trimmed(session.pty.Screen().RowText(6)), "> 2: three");
    session.Type(kUp);
    EXPECT_EQ(Trimmed(session.pty.Screen().RowText(6)), "> 1: two");
    const ScreenSnapshot listed = session.pty.Screen();
    for (int row = 0; row < 6; ++row) EXPECT_EQ(listed.RowText(row), before.RowText(row));
    EXPECT_EQ(listed.cursor, (e2e::Cursor{6, 8}));
    session.Type("\r");
    EXPECT_EQ(Trimmed(session.pty.Screen().RowText(6)), "> two");
    EXPECT_EQ(session.Delivered(), "[two]");
}

// F9 asks for the number in the entry's place; Enter puts that entry in the
// line, or leaves the line as it was for a number past the newest.
TEST_F(HistoryKeysTest, AnEntryByItsNumber) {
    const Pick picks[] = {
        {"0", "0\r", "[one]"},
        {"2", "2\r", "[three]"},
        {"a digit taken back", "21\x7f\r", "[three]"},
        {"a number past the newest", "3\r", "[ab]"},
        {"no number", "\r", "[ab]"},
        {"Esc", "1\x1b", "[ab]"},
        {"a letter does nothing", "x1\r", "[two]"},
    };
    for (const char* term : {"xterm", "linux"}) {
        for (const Pick& pick : picks) {
            SCOPED_TRACE(std::string(term) + ", " + pick.what);
            Session session(term);
            session.Type(kF9);
            EXPECT_EQ(Trimmed(session.pty.Screen().RowText(6)), "> Enter command number:");
            EXPECT_EQ(session.pty.Screen().cursor, (e2e::Cursor{6, 24}));
            session.Type(pick.keys);
            EXPECT_EQ(session.Delivered(), pick.delivered);
        }
    }
}

// With no earlier entry, F7 and F9 do nothing.
TEST_F(HistoryKeysTest, NothingWithoutAnEarlierEntry) {
    PtySession session(EditorFixture());
    session.WaitForInput();
    session.Type("ab");
    session.WaitForInput();
    const std::string before = RenderScreen(session.Screen());
    for (const std::string& key : {kF7, kF9}) {
        session.Type(key);
        session.WaitForInput();
        EXPECT_EQ(RenderScreen(session.Screen()), before);
    }
    session.Type("\r");
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(Trimmed(session.Screen().RowText(1)), "[ab]");
}

// Ctrl+C ends the program while the list is open: the terminal is back on
// the entry's screen, below the entry.
TEST_F(HistoryKeysTest, TheListLeftWhenTheProgramEnds) {
    Session session("xterm");
    session.Type(kF7);
    session.pty.Type("\x03");
    EXPECT_EQ(session.pty.WaitForExit(), ExitStatus::Killed(SIGINT));
    const ScreenSnapshot screen = session.pty.Screen();
    EXPECT_EQ(Trimmed(screen.RowText(6)), "> ab");
    EXPECT_EQ(screen.cursor, (e2e::Cursor{7, 0}));
}

// More entries than the screen has rows (eight on five): the list scrolls to
// keep the mark on it, and Page Down moves it by the rows less one.
TEST_F(HistoryKeysTest, AListLongerThanTheScreen) {
    PtySession session(EditorFixture(), {"lines=9"}, 5, 80);
    for (int i = 0; i < 8; ++i) {
        session.WaitForInput();
        // Built by appending: GCC's -O3 takes a literal joined to a
        // temporary string for an overlapping copy (-Wrestrict).
        std::string entry = "e";
        entry += std::to_string(i);
        entry += '\r';
        session.Type(entry);
    }
    session.WaitForInput();
    const auto rows = [&] {
        std::string text;
        const ScreenSnapshot screen = session.Screen();
        for (int row = 0; row < 5; ++row) text += Trimmed(screen.RowText(row)) + "|";
        return text;
    };
    const std::string before = RenderScreen(session.Screen());
    struct Step {
        std::string key;
        std::string rows;
    };
    const Step steps[] = {
        {kF7, " 3: e3| 4: e4| 5: e5| 6: e6|>7: e7|"},
        {kHome, ">0: e0| 1: e1| 2: e2| 3: e3| 4: e4|"},
        {kPageDown, " 0: e0| 1: e1| 2: e2| 3: e3|>4: e4|"},
        {kDown, " 1: e1| 2: e2| 3: e3| 4: e4|>5: e5|"},
        {kPageUp, ">1: e1| 2: e2| 3: e3| 4: e4| 5: e5|"},
        {kEnd, " 3: e3| 4: e4| 5: e5| 6: e6|>7: e7|"},
    };
    for (const Step& step : steps) {
        session.Type(step.key);
        session.WaitForInput();
        EXPECT_EQ(rows(), step.rows);
    }
    session.Type("\x1b");
    session.WaitForInput();
    EXPECT_EQ(RenderScreen(session.Screen()), before);
    session.Type("\r");
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
}

// A resize while the list is open closes it: the terminal is back on the
// entry's screen, the entry drawn at the new width, and the keys after it are
// the entry's.
TEST_F(HistoryKeysTest, TheListClosesOnAResize) {
    Session session("xterm");
    session.Type(kF7);
    EXPECT_EQ(Trimmed(session.pty.Screen().RowText(0)), " 0: one");
    session.pty.Resize(25, 70);
    session.pty.WaitForScreenText("> ab");
    session.pty.WaitForInput();
    const ScreenSnapshot screen = session.pty.Screen();
    EXPECT_EQ(Trimmed(screen.RowText(0)), "> one");
    EXPECT_EQ(Trimmed(screen.RowText(6)), "> ab");
    EXPECT_EQ(screen.cursor, (e2e::Cursor{6, 4}));
    session.Type("c");
    EXPECT_EQ(session.Delivered(), "[abc]");
}

}  // namespace
}  // namespace e2e
