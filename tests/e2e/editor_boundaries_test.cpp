// The line editor at its boundaries, byte for byte: the erases at a row's
// end, the resizes whose decision turns on one column or on the width alone,
// and a terminal that answers the cursor question late but within the wait.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "pty_session.h"
#include "target_command.h"

namespace e2e {
namespace {

std::string EditorFixture() { return E2E_EDITOR_FIXTURE_PATH; }

class EditorBoundariesTest : public PtyTest {};

// The bytes the editor writes for `key`, typed once the program waits for it,
// as the terminal gets them (the tty writes LF as CR LF).
std::string BytesOf(PtySession& session, const std::string& key) {
    const std::size_t before = session.RawOutput().size();
    session.Type(key);
    session.WaitForInput();
    return session.RawOutput().substr(before);
}

std::string Shown(const std::string& bytes) {
    std::string shown;
    for (const unsigned char byte : bytes) {
        if (byte == 0x1b) {
            shown += "ESC";
        } else if (byte < 0x20) {
            shown += '^';
            shown += static_cast<char>(byte + 0x40);
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

// An erase that reaches a row's end takes the rest of the row (ESC [ K); one
// that ends within it erases its own cells (ESC [ n X); across rows, a row at
// a time. On 80 columns after a prompt of 24 (readten's), and on 4 columns,
// where blanks and an erase in place cost nearly the same.
struct Erase {
    const char* what;
    int cols;
    std::string prompt;
    std::string typed;  // the entry, typed first
    std::string key;    // then the key whose bytes count
    std::string bytes;
};

TEST_F(EditorBoundariesTest, TheBytesOfEveryEraseAtARowsEnd) {
    const std::string prompt = "prompt=Enter a signed integer: ";
    const std::vector<Erase> erases = {
        {"Ctrl+U, the entry one short of its row's end", 80, prompt, std::string(55, 'd'), "\x15",
         "\x1b[25G\x1b[55X"},
        {"Ctrl+U, the entry filling its row exactly", 80, prompt, std::string(56, 'd'), "\x15",
         "\x1b[25G\x1b[K"},
        {"Ctrl+U, the entry one past its row's end", 80, prompt, std::string(57, 'd'), "\x15",
         "\x1b[A\x1b[25G\x1b[K\r\n\x1b[X\x1b[A\x1b[25G"},
        {"Esc, the entry filling its row exactly", 80, prompt, std::string(56, 'd'), "\x1b",
         "\x1b[25G\x1b[K"},
        // With a wrap pending, where terminals differ on BS: to the column,
        // and the cell deleted there, which ends the pending wrap.
        {"Backspace at the end of a full row", 80, prompt, std::string(56, 'd'), "\x7f",
         "\x1b[80G\x1b[P"},
        {"Ctrl+K from the middle, the entry filling its row exactly", 80, prompt,
         std::string(56, 'd') + std::string(6, '\x02'), "\x0b", "\x1b[K"},
        // 15 bytes in place against 11 blanks and the way back over them (ESC [ 1 1 D).
        {"Ctrl+U on 4 columns, 11 cells from column 2", 4, "prompt=> ", std::string(11, 'd'),
         "\x15", "\x1b[3A\x1b[C\x1b[K\r\n\x1b[K\r\n\x1b[K\r\n\x1b[X\x1b[3A\x1b[3G"},
    };
    for (const Erase& erase : erases) {
        SCOPED_TRACE(erase.what);
        PtySession session(EditorFixture(), {erase.prompt}, 25, erase.cols);
        session.WaitForInput();
        session.Type(erase.typed);
        session.WaitForInput();
        EXPECT_EQ(Shown(BytesOf(session, erase.key)), Shown(erase.bytes));
    }
}

// A resize on a terminal that keeps its rows (libvterm), where the decision
// turns on one column: the cursor's own, one short of it, one past it, and a
// full row with a wrap pending. Below the entry, a row the program wrote before it: the
// redraw erases the entry's own rows (ESC [ K), never what stands below them
// (ESC [ J), and shows the entry at the new width.
struct Resize {
    const char* what;
    std::string typed;
    int cols;
    std::vector<std::string> rows;  // the entry's, from the top
};

std::string Trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

TEST_F(EditorBoundariesTest, AResizeWhoseDecisionTurnsOnOneColumn) {
    const std::vector<Resize> resizes = {
        {"to the cursor's column exactly", "abcdefgh", 10, {"> abcdefgh"}},
        {"to one column short of the cursor's", "abcdefgh", 9, {"> abcdefg", "h"}},
        // The cursor on the new last column, where a rewrap would put it too,
        // with the entry's start on the same cell for both kinds.
        {"to one column past the cursor's", "abcdefgh", 11, {"> abcdefgh"}},
        {"a full row with a wrap pending, one column narrower",
         std::string(78, 'f'),
         79,
         {"> " + std::string(77, 'f'), "f"}},
    };
    for (const Resize& resize : resizes) {
        SCOPED_TRACE(resize.what);
        std::vector<std::string> words = {
            "-c", "printf '\\n\\n\\nbelow the entry\\033[H'; exec \"$@\"", "sh"};
        for (std::string& word : test_support::TargetCommand(EditorFixture(), {}))
            words.push_back(std::move(word));
        PtySession session(kHostProgram, "/bin/sh", words);
        session.WaitForInput();
        session.Type(resize.typed);
        session.WaitForInput();
        const std::size_t before = session.RawOutput().size();
        session.Resize(25, resize.cols);
        session.WaitForScreen(
            [&](const ScreenSnapshot& screen) { return screen.cols == resize.cols; }, "the width");
        session.WaitForInput();
        const std::string written = session.RawOutput().substr(before);
        EXPECT_EQ(written.find("\x1b[J"), std::string::npos) << Shown(written);
        const ScreenSnapshot screen = session.Screen();
        for (std::size_t row = 0; row < resize.rows.size(); ++row) {
            EXPECT_EQ(Trimmed(screen.RowText(static_cast<int>(row))), resize.rows[row]);
        }
        EXPECT_EQ(Trimmed(screen.RowText(3)),
                  Trimmed(std::string("below the entry").substr(0, resize.cols)));
    }
}

// A change of the height alone moves no cell of the entry: nothing is asked of
// the terminal, and nothing written, also where the terminal never answers.
TEST_F(EditorBoundariesTest, AResizeOfTheHeightAloneWritesNothing) {
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "a terminal that answers" : "a terminal that never answers");
        PtySession session(EditorFixture());
        session.AnswerQueries(answers);
        session.WaitForInput();
        session.Type(std::string(100, 'h'));
        session.WaitForInput();
        const std::size_t before = session.RawOutput().size();
        session.Resize(20, 80);
        session.WaitForInput();
        EXPECT_EQ(Shown(session.RawOutput().substr(before)), "");
        session.Type("\r");
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
        // Built by appending: GCC's -O3 takes a literal joined to a
        // temporary string for an overlapping copy (-Wrestrict).
        std::string delivered = "[";
        delivered.append(79, 'h');
        EXPECT_EQ(Trimmed(session.Screen().RowText(2)), delivered);
    }
}

// rxvt keeps the top rows of a screen made shorter, cuts the rows below and
// holds its cursor on the last row (tests/terminals/fixtures/resize/
// rxvt-unicode.txt). Where TERM names it, an entry on the last rows is drawn
// again from column 0 of a row of its own below what the cut left there; one
// on rows the cut did not reach is left as it is, with only the question
// asked.
TEST_F(EditorBoundariesTest, AShorterScreenOfRxvtHasAnEntryItCutDrawnAgainBelow) {
    const std::string entry(100, 'h');
    {
        SCOPED_TRACE("the entry on the last two rows of 25, then 20 rows");
        PtySession session(EditorFixture(), {"term=rxvt-unicode", "row=23"});
        session.WaitForInput();
        session.Type(entry);
        session.WaitForInput();
        const std::size_t before = session.RawOutput().size();
        session.Resize(20, 80);
        session.WaitForInput();
        const std::string bytes = Shown(session.RawOutput().substr(before));
        EXPECT_EQ(bytes.rfind("ESC[6n", 0), 0u) << bytes;
        EXPECT_NE(bytes.find("^JESC[J" + entry), std::string::npos) << bytes;
        const ScreenSnapshot screen = session.Screen();
        EXPECT_EQ(screen.RowText(18), entry.substr(0, 80));
        EXPECT_EQ(Trimmed(screen.RowText(19)), entry.substr(80));
        EXPECT_EQ(screen.cursor.row, 19);
        EXPECT_EQ(screen.cursor.col, 20);
        session.Type("\r");
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    }
    {
        SCOPED_TRACE("the entry on rows 2 and 3 of 25, then 20 rows");
        PtySession session(EditorFixture(), {"term=rxvt-unicode", "row=2"});
        session.WaitForInput();
        session.Type(entry);
        session.WaitForInput();
        const std::size_t before = session.RawOutput().size();
        session.Resize(20, 80);
        session.WaitForInput();
        EXPECT_EQ(Shown(session.RawOutput().substr(before)), "ESC[6n");
        session.Type("\r");
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_EQ(Trimmed(session.Screen().RowText(4)), std::string("[").append(79, 'h'));
    }
}

// A handler of a borrowed signal (SIGINT) that writes with write(2), which
// only the terminal can tell, on a
// terminal that answers where its cursor is 60 ms after the question (a slow
// link): the answer is waited for, and the entry drawn again after the
// handler's text, as on a terminal that answers at once.
TEST_F(EditorBoundariesTest, AnAnswerThatComesLateButWithinTheWait) {
    PtySession session(EditorFixture(), {"int=raw"});
    session.AnswerQueries(false);
    session.WaitForInput();
    session.Type("hello world");
    session.WaitForInput();
    session.Type("\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D");
    session.WaitForInput();
    const std::size_t before = session.RawOutput().size();
    session.Signal(SIGINT);
    session.WaitForScreen(
        [&](const ScreenSnapshot&) {
            return session.RawOutput().find("\x1b[6n", before) != std::string::npos;
        },
        "the cursor question");
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the link's own delay, not a wait
    const ScreenSnapshot screen = session.Screen();
    session.Type("\x1b[" + std::to_string(screen.cursor.row + 1) + ";" +
                 std::to_string(screen.cursor.col + 1) + "R");
    session.WaitForInput();
    session.Type("\r");
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(Trimmed(session.Screen().RowText(0)), "> hello [R]hello world");
    EXPECT_EQ(Trimmed(session.Screen().RowText(1)), "[hello world]");
}

// An insert, a Backspace and a Delete in the middle of 80 digits after "> ",
// on 80 columns: where the terminal inserts and deletes characters (xterm's
// and the Linux console's terminfo entries, and a terminal of xterm's kind
// that has none), the digits that only move stay, and only those that cross
// the first row's end are written again; where it does not (vt100's entry,
// an entry that gives no such strings), the rest is written again.
TEST_F(EditorBoundariesTest, InsertsAndDeletesInPlaceWhereTheTerminalHasThem) {
    struct Terminal {
        const char* term;
        const char* terminfo;  // TERMINFO, where it is set
        bool in_place;
    };
    const Terminal terminals[] = {
        {"xterm", nullptr, true},
        {"linux", nullptr, true},
        {"xterm-of-no-entry", "/nonexistent", true},
        {"vt100", nullptr, false},
        {"no-such-terminal", "/nonexistent", false},
    };
    std::string digits;
    for (int i = 0; i < 80; ++i) digits += static_cast<char>('0' + (i + 1) % 10);
    const std::string to_middle = digits + [] {
        std::string lefts;
        for (int i = 0; i < 40; ++i) lefts += "\x1b[D";
        return lefts;
    }();
    struct Key {
        const char* what;
        std::string key;
        std::string in_place;   // its bytes where the terminal shifts the row
        std::string rewritten;  // and where it does not
        std::string first_row;  // what the first row shows after "> "
        std::string second_row;
    };
    const std::string first = digits.substr(0, 40);
    const std::string rest = digits.substr(40, 40);
    const Key keys[] = {
        {"an insert", "x", "ESC[@x^M^J890ESC[AESC[44G", "x" + rest + "ESC[AESC[44G",
         first + "x" + digits.substr(40, 37), digits.substr(77)},
        {"Backspace", "\x7f", "^HESC[PESC[80G90 ESC[AESC[42G", "^H" + rest + " ESC[AESC[42G",
         digits.substr(0, 39) + digits.substr(40, 39), digits.substr(79)},
        {"Delete", "\x1b[3~", "ESC[PESC[80G90 ESC[AESC[43G", rest.substr(1) + " ESC[AESC[43G",
         first + digits.substr(41, 38), digits.substr(79)},
    };
    for (const Terminal& terminal : terminals) {
        for (const Key& key : keys) {
            SCOPED_TRACE(std::string(terminal.term) + ", " + key.what);
            std::vector<std::string> command = {std::string("TERM=") + terminal.term};
            if (terminal.terminfo != nullptr)
                command.push_back(std::string("TERMINFO=") + terminal.terminfo);
            for (const std::string& word : test_support::TargetCommand(EditorFixture()))
                command.push_back(word);
            command.push_back("prompt=> ");
            PtySession session(kHostProgram, "/usr/bin/env", command);
            session.WaitForInput();
            session.Type(to_middle);
            session.WaitForInput();
            EXPECT_EQ(Shown(BytesOf(session, key.key)),
                      terminal.in_place ? key.in_place : key.rewritten);
            const ScreenSnapshot screen = session.Screen();
            EXPECT_EQ(Trimmed(screen.RowText(0)), "> " + key.first_row);
            EXPECT_EQ(Trimmed(screen.RowText(1)), key.second_row);
        }
    }
}

// An entry taller than the screen, on 40 x 3 after "> ": the screen shows
// the rows around the edit point, the entry scrolled to them, and nothing is
// drawn above the screen's top; Enter delivers the entry as edited.
TEST_F(EditorBoundariesTest, AnEntryTallerThanTheScreen) {
    std::string typed;
    for (int i = 0; i < 120; ++i) typed += static_cast<char>('a' + i % 26);
    struct Step {
        const char* what;
        std::string keys;
        std::vector<std::string> rows;  // the screen's three
        e2e::Cursor cursor;
    };
    const std::string with_x = "X" + typed;
    const std::string both = with_x + "Y";
    const auto cells = [](const std::string& entry, int row) {
        const std::string laid = "  " + entry;  // the prompt's cells, from row 0
        return laid.substr(static_cast<std::size_t>(row) * 40, 40);
    };
    const Step steps[] = {
        {"typed through", typed, {cells(typed, 1), cells(typed, 2), cells(typed, 3)}, {2, 2}},
        {"Home", "\x01", {cells(typed, 0), cells(typed, 1), cells(typed, 2)}, {0, 2}},
        {"X", "X", {cells(with_x, 0), cells(with_x, 1), cells(with_x, 2)}, {0, 3}},
        {"End", "\x05", {cells(with_x, 1), cells(with_x, 2), cells(with_x, 3)}, {2, 3}},
        {"Y", "Y", {cells(both, 1), cells(both, 2), cells(both, 3)}, {2, 4}},
        {"Left 45 times",
         [] {
             std::string lefts;
             for (int i = 0; i < 45; ++i) lefts += "\x1b[D";
             return lefts;
         }(),
         {cells(both, 1), cells(both, 2), cells(both, 3)},
         {0, 39}},
        {"Ctrl+B 40 times, back onto the entry's first row",
         std::string(40, '\x02'),
         {cells(both, 0), cells(both, 1), cells(both, 2)},
         {0, 39}},
    };
    PtySession session(EditorFixture(), {"prompt=> "}, 3, 40);
    session.WaitForInput();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        session.Type(step.keys);
        session.WaitForInput();
        const ScreenSnapshot screen = session.Screen();
        for (int row = 0; row < 3; ++row) {
            const std::string want = step.rows[static_cast<std::size_t>(row)];
            EXPECT_EQ(Trimmed(screen.RowText(row)), Trimmed(want)) << "row " << row;
        }
        EXPECT_EQ(screen.cursor, step.cursor);
    }
    // Enter draws the rows below the screen on its way below the entry.
    const std::size_t before_enter = session.RawOutput().size();
    session.Type("\r");
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    const std::string after_enter = session.RawOutput().substr(before_enter);
    const std::size_t delivered = after_enter.find("[" + both + "]");
    EXPECT_NE(delivered, std::string::npos);
    EXPECT_LT(after_enter.find(both.substr(118)), delivered) << after_enter;
}

// What stands past the entry on its row, and was never the entry's, stays
// where it is: a prompt that wrote "RIGHT" and went back over it, "ab" typed
// over "RI", and an insert between them, on xterm, which could shift the row.
TEST_F(EditorBoundariesTest, AnInsertMovesNothingPastTheEntry) {
    PtySession session(EditorFixture(), {"prompt=> RIGHT\b\b\b\b\b"});
    session.WaitForInput();
    session.Type("ab");
    session.WaitForInput();
    EXPECT_EQ(Trimmed(session.Screen().RowText(0)), "> abGHT");
    session.Type("\x1b[Dx");
    session.WaitForInput();
    EXPECT_EQ(Trimmed(session.Screen().RowText(0)), "> axbHT");
    session.Type("\x7f\x7f");
    session.WaitForInput();
    EXPECT_EQ(Trimmed(session.Screen().RowText(0)), "> b  HT");
    session.Type("\r");
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(Trimmed(session.Screen().RowText(1)), "[b]");
}

// A resize of an entry taller than the screen (120 characters after "> " on
// 40 x 3, narrowed to 30), on a terminal that answers where its cursor went
// and on one that does not, whose rows the editor then takes as kept: the
// screen is drawn again from its top at the new width, the edit point's row
// and those above it on it.
TEST_F(EditorBoundariesTest, AResizeOfAnEntryTallerThanTheScreen) {
    std::string typed;
    for (int i = 0; i < 120; ++i) typed += static_cast<char>('a' + i % 26);
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the terminal answers" : "the terminal does not answer");
        PtySession session(EditorFixture(), {"prompt=> "}, 3, 40);
        session.WaitForInput();
        session.Type(typed);
        session.WaitForInput();
        session.AnswerQueries(answers);
        const std::string laid = "  " + typed;  // rows of 30 from the prompt's
        const std::size_t before = session.RawOutput().size();
        session.Resize(3, 30);
        session.WaitForScreenText(laid.substr(90, 30));
        session.WaitForInput();
        // No more bytes than the screen has cells, the question and the
        // moves among them: the entry is not written again whole.
        EXPECT_LE(session.RawOutput().size() - before, 3u * 30u);
        const ScreenSnapshot screen = session.Screen();
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(Trimmed(screen.RowText(row)),
                      laid.substr(static_cast<std::size_t>(row + 2) * 30, 30))
                << "row " << row;
        }
        EXPECT_EQ(screen.cursor, (e2e::Cursor{2, 2}));
        session.Type("!\r");
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_NE(session.RawOutput().find("[" + typed + "!]"), std::string::npos);
    }
}

}  // namespace
}  // namespace e2e
