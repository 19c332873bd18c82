// Line input edited as the console edits it, on an 80 x 25 terminal: the keys
// of the console and of POSIX shells in addtwo and readten, and in a program
// that shows what each read delivered; wrapped entries, a resize, signals and
// the job control of a shell during an edit.
#include <sys/resource.h>
#include <termios.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "pty_session.h"
#include "target_command.h"
// After the harness: its names in the tests' unnamed namespace hide the harness's.
#include "entry_programs.h"

namespace e2e {
namespace {

std::string LineFixture() { return E2E_LINE_FIXTURE_PATH; }

class LineEditingTest : public PtyTest {};

// Each part is typed once the program waits for it: a lone Esc needs the
// pause after it that tells it from the start of a key's sequence.
void TypeParts(PtySession& session, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        ASSERT_EQ(session.WaitForInput(), kLineReadMode)
            << "before " << ::testing::PrintToString(part);
        session.Type(part);
    }
}

// The first entry edited, the second 5: the row of the first entry shows what
// the entry became, and the sum the value that addtwo read.
TEST_F(LineEditingTest, EditingKeysInAddtwo) {
    struct Case {
        const char* what;
        std::vector<std::string> parts;
        std::string shown;  // the first entry's row after its prompt
        std::string sum;
    };
    std::vector<Case> cases = {
        {"Left, then a digit", {"12\x1b[D3\r"}, "132", "+137"},
        {"Ctrl+B and Ctrl+F",
         {"13\x02\x02"
          "2\x06\x06"
          "4\r"},
         "2134",
         "+2139"},
        {"Backspace as DEL",
         {"123\x7f"
          "4\r"},
         "124",
         "+129"},
        {"Backspace as BS",
         {"123\x08"
          "4\r"},
         "124",
         "+129"},
        {"Backspace in the middle", {"123\x1b[D\x7f\r"}, "13", "+18"},
        {"Delete", {"123\x01\x1b[3~\r"}, "23", "+28"},
        {"Ctrl+D in the entry deletes", {"123\x01\x04\r"}, "23", "+28"},
        {"Insert switches to overwriting",
         {"123\x01\x1b[2~"
          "9\r"},
         "923",
         "+928"},
        {"Insert twice inserts again",
         {"123\x01\x1b[2~\x1b[2~"
          "9\r"},
         "9123",
         "+9128"},
        {"overwriting past the end appends",
         {"12\x1b[2~\x1b[D"
          "345\r"},
         "1345",
         "+1350"},
        {"Esc clears the entry", {"99\x1b", "7\r"}, "7", "+12"},
        {"Ctrl+K deletes to the end", {"1234\x01\x06\x0b\r"}, "1", "+6"},
        {"Ctrl+U deletes to the start", {"1234\x02\x02\x15\r"}, "34", "+39"},
        {"Ctrl+W deletes the word before", {"12 34\x17\r"}, "12", "+17"},
        {"Ctrl+Left and Ctrl+Right",
         {"12 34\x1b[1;5D\x1b[1;5D"
          "9\x1b[1;5C\x1b[1;5C"
          "0\r"},
         "912 340",
         "+917"},
        {"Alt+B and Alt+F",
         {"12 34\x1b"
          "b\x1b"
          "b9\x1b"
          "f\x1b"
          "f0\r"},
         "912 340",
         "+917"},
        {"rxvt's Alt with the arrows",
         {"12 34\x1b\x1b[D\x1b\x1b[D9\x1b\x1b[C\x1b\x1b[C0\r"},
         "912 340",
         "+917"},
        {"Esc twice clears, and the key after it counts",
         {"99\x1b\x1b"
          "7\r"},
         "7",
         "+12"},
        {"keys that do nothing",
         {"1\x1b[17~\x1b[5;5~\x1bx\x1b[M !!\x1b[<0;12;5M\x07\x1b[1;2P"
          "2\r"},
         "12",
         "+17"},
        {"the Linux console's F1 to F5 without a history, and F7",
         {"1\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E\x1b[18~"
          "2\r"},
         "12",
         "+17"},
        {"rxvt's Shift+Home and Ctrl+End",
         {"12\x1b[7$"
          "3\x1b[8^\r"},
         "3",
         "+8"},
        {"Ctrl+Home", {"1234\x1b[D\x1b[1;5H\r"}, "4", "+9"},
        {"Ctrl+Shift+Left",
         {"12 34\x1b[1;6D"
          "9\r"},
         "12 934",
         "+17"},
        {"a tab, as blanks to the next multiple of 8", {"1\t2\r"}, "1       2", "+6"},
        {"a UTF-8 character is one",
         {"1\xc3\xa9\x1b[D\x1b[D"
          "2\r"},
         "21\xc3\xa9",
         "+26"},
        {"Enter in the middle of the entry ends it whole", {"123\x1b[D\x1b[D\r"}, "123", "+128"},
        {"a byte that starts no UTF-8 character is dropped",
         {"1\xc3"
          "2\x80"
          "3\r"},
         "123",
         "+128"},
        {"a NUL does nothing",
         {std::string("1\0"
                      "2\r",
                      4)},
         "12",
         "+17"},
        {"Esc and a key at once are Alt with it, which does nothing",
         {"1\x1b"
          "23\r"},
         "13",
         "+18"},
        {"a sequence broken off by a pause does nothing", {"1\x1b[1", "2\r"}, "12", "+17"},
    };
    const char* homes[] = {"\x1b[H", "\x1b[1~", "\x1bOH", "\x1b[7~", "\x01"};
    const char* ends[] = {"\x1b[F", "\x1b[4~", "\x1bOF", "\x1b[8~", "\x05"};
    for (int i = 0; i < 5; ++i) {
        cases.push_back({"a form of Home and of End",
                         {std::string("23") + homes[i] + "1" + ends[i] + "4\r"},
                         "1234",
                         "+1239"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtySession session(ProgramPath("addtwo"));
        TypeParts(session, c.parts);
        TypeParts(session, {"5\r"});
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_EQ(RenderScreen(session.Screen()), Row(Indent(kFirst + c.shown)) +
                                                      Row(Indent(kSecond + "5")) + Row("") +
                                                      Row(Indent(kSum + c.sum)) + Cursor(4, 0));
    }
}

// The bytes that reach the terminal, each key typed once the program waits:
// straight through, exactly the characters and the line break that the
// terminal's own echo sends; an edit, the fewest that give its screen.
TEST_F(LineEditingTest, TheBytesOfTypingAndOfEdits) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        std::string bytes;  // after the prompt, to the end of the line break
    };
    const Case cases[] = {
        {"typed straight through", {"1", "2", "\r"}, "12\r\n"},
        {"Left is BS; an insert writes the rest again and goes back",
         {"1", "2", "\x1b[D", "3", "\r"},
         "12\b32\b\r\n"},
        {"Home is three BS, Right writes the character again",
         {"1", "2", "3", "\x01", "\x06", "\r"},
         "123\b\b\b1\r\n"},
        {"Backspace at the end blanks the cell", {"1", "2", "\x7f", "\r"}, "12\b \b\r\n"},
        {"Esc erases the entry's cells",
         {"1", "2", "3", "4", "\x1b", "\r"},
         "1234\x1b[4D\x1b[4X\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtySession session(ProgramPath("addtwo"));
        for (const std::string& key : c.keys) TypeParts(session, {key});
        TypeParts(session, {"5\r"});
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
        const std::string& output = session.RawOutput();
        const std::size_t prompt_end = output.find(kFirst) + kFirst.size();
        EXPECT_EQ(::testing::PrintToString(output.substr(prompt_end, c.bytes.size())),
                  ::testing::PrintToString(c.bytes));
    }
}

// A paste of both entries at the first prompt: the second waits for the
// second read, which draws it at its own prompt.
TEST_F(LineEditingTest, APasteOfTwoLinesGivesTheScreenOfTwoTypedOnes) {
    PtySession session(ProgramPath("addtwo"));
    TypeParts(session, {"12\r-5\r"});
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(RenderScreen(session.Screen()), Row(Indent(kFirst + "12")) +
                                                  Row(Indent(kSecond + "-5")) + Row("") +
                                                  Row(Indent(kSum + "+7")) + Cursor(4, 0));
}

// The pause's flush discards what the layer holds too: an Enter pasted with
// the entries does not end the pause that follows them.
TEST_F(LineEditingTest, ThePauseDiscardsTheKeysThatThePasteLeft) {
    PtySession session(ProgramPath("addthrice"));
    TypeParts(session, {"1\r2\r\r"});
    ASSERT_EQ(session.WaitForInput(), kLineReadMode);
    EXPECT_EQ(RenderScreen(session.Screen()),
              Row(Indent(kFirst + "1")) + Row(Indent(kSecond + "2")) + Row("") +
                  Row(Indent(kSum + "+3")) + Row(kPause) + Cursor(5, 0));
    session.Signal(SIGKILL);
}

// Ten entries typed into readten, each ended by Enter: each row shows the
// entry as the keys left it, and the last row the ten numbers read.
struct ReadtenEntry {
    std::string keys;
    std::string shown;
};
void ExpectReadtenShows(const std::vector<ReadtenEntry>& entries, const std::string& sums) {
    PtySession session(ProgramPath("readten"));
    std::string expected;
    for (const ReadtenEntry& entry : entries) {
        TypeParts(session, {entry.keys + "\r"});
        expected += Row(kPrompt + entry.shown) + Row("");
    }
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(RenderScreen(session.Screen()), expected + Row(sums) + Cursor(21, 0));
}

// Up and Down walk the entries of this run, newest first; an entry recalled
// and left as it was is not kept again, an edited one is.
TEST_F(LineEditingTest, HistoryInReadten) {
    const char* up = "\x1b[A";
    const char* down = "\x1b[B";
    const std::vector<ReadtenEntry> entries = {
        {"1", "1"},
        {"2", "2"},
        {std::string(up), "2"},
        {std::string(up) + up, "1"},
        {std::string(up) + up + down, "2"},
        {std::string(up) + "0", "20"},
        {std::string(up), "20"},
        {std::string(up) + up + up + up + up, "1"},
        {std::string(down), ""},
        {std::string(up) + up +
             "\x1b"
             "[D3",
         "32"},
    };
    ExpectReadtenShows(entries, "+1+2+2+1+2+20+20+1+0+32");
}

// The console's own history and copy keys, in the forms of xterm, rxvt and
// the Linux console: F1, F2 and F3 copy from the previous entry, F4 deletes
// up to a character, F5 is Up, F8 finds an earlier entry that starts as the
// entry does, Page Up brings the oldest back, Ctrl+Home and Ctrl+End delete.
TEST_F(LineEditingTest, TheConsolesHistoryKeysInReadten) {
    const std::vector<ReadtenEntry> entries = {
        {"123", "123"},
        {"9\x1b[13~", "923"},  // rxvt's F3
        {"\x1bOP\x1bOQ"
         "3",
         "92"},  // F1, F2 and 3
        {"45\x1b[H\x1bOS"
         "5",
         "5"},                               // Home, F4 and 5
        {"\x1b[5~", "123"},                  // Page Up
        {"9\x1b[19~", "92"},                 // F8
        {"\x1b[15~", "5"},                   // F5
        {"1234\x1b[D\x1b[D\x1b[7^", "34"},   // rxvt's Ctrl+Home
        {"1234\x1b[H\x1b[C\x1b[1;5F", "1"},  // Ctrl+End
        {"\x1b[[E", "1"},                    // the Linux console's F5
    };
    ExpectReadtenShows(entries, "+123+923+92+5+123+92+5+34+1+1");
}

// The prompt "> " at column 70: the entry starts at column 72 and wraps after
// eight characters onto the row below.
TEST_F(LineEditingTest, AWrappedEntryEditedInItsMiddle) {
    struct Case {
        const char* what;
        std::string keys;
        std::string first_row;   // the entry's part of row 0
        std::string second_row;  // row 1
        std::string delivered;
        e2e::Cursor cursor;  // before Enter
    };
    const std::string typed = "abcdefghijklmnop";
    const Case cases[] = {
        {"typed straight through", "", "abcdefgh", "ijklmnop", typed, {1, 8}},
        {"an insert on the first row moves a character onto the second",
         "\x01\x1b[C\x1b[C\x1b[CX",
         "abcXdefg",
         "hijklmnop",
         "abcXdefghijklmnop",
         {0, 76}},
        {"a delete on the first row takes one back",
         "\x01\x1b[3~",
         "bcdefghi",
         "jklmnop",
         "bcdefghijklmnop",
         {0, 72}},
        {"Left across the row's start",
         "\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D",
         "abcdefgh",
         "ijklmnop",
         typed,
         {0, 79}},
        {"overwriting at the row's end",
         "\x01\x1b[2~\x05\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x1b[DZ",
         "abcdefgZ",
         "ijklmnop",
         "abcdefgZijklmnop",
         {1, 0}},
        {"Backspace back onto the first row",
         "\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f",
         "abcdefg",
         "",
         "abcdefg",
         {0, 79}},
        {"Ctrl+U from the second row", "\x1b[D\x1b[D\x15", "op", "", "op", {0, 72}},
        {"Esc", "\x1b", "", "", "", {0, 72}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtySession session(LineFixture(), {"70"});
        TypeParts(session, {typed});
        if (!c.keys.empty()) TypeParts(session, {c.keys});
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        const ScreenSnapshot screen = session.Screen();
        EXPECT_EQ(screen.RowText(0).substr(70),
                  "> " + c.first_row + std::string(8 - c.first_row.size(), ' '));
        EXPECT_EQ(Row(screen.RowText(1)), Row(c.second_row));
        EXPECT_EQ(screen.cursor, c.cursor);
        session.Type("\r");
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
        const int delivered_row = c.second_row.empty() && c.delivered.size() <= 8 ? 1 : 2;
        EXPECT_EQ(Row(session.Screen().RowText(delivered_row)), Row("[" + c.delivered + "]"));
    }
}

// The entry starts where the prompt left the cursor, as the terminal lays the
// prompt out: a wide character takes two columns and starts the next row where
// it does not fit, a combining mark takes none, a tab goes to the next stop. The
// column of a prompt of such characters is only measured when the line is
// read. Moves along the entry are relative; a resize draws the entry again
// from the column where the editor takes it to start.
TEST_F(LineEditingTest, TheEntryStartsWhereThePromptsCharactersEnd) {
    struct Case {
        const char* what;
        std::string column;
        std::string prompt;
        bool bytewise;
        e2e::Cursor start;
    };
    const Case cases[] = {
        {"plain", "0", "> ", false, {0, 2}},
        {"two wide characters", "0", "\u6f22\u5b57> ", false, {0, 6}},
        {"two wide characters one byte a call", "0", "\u6f22\u5b57> ", true, {0, 6}},
        {"combining marks", "0", "e\u0301e\u0301> ", false, {0, 4}},
        {"a tab", "0", "\t> ", false, {0, 10}},
        {"after a cursor move", "30", "\u6f22> ", false, {0, 34}},
        {"a wide character at the last column", "79", "\u6f22> ", false, {1, 4}},
        {"a wide character that fills the row", "78", "\u6f22\u5b57> ", false, {1, 4}},
        {"an 8-bit byte of the code page", "0", "\x82> ", false, {0, 3}},
        {"wide characters on the row before", "0", "\u6f22\u5b57\u6f22\r\n> ", false, {1, 2}},
    };
    // The prompts are UTF-8, as the tests' terminal reads them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {c.column, "1", c.prompt};
        if (c.bytewise) args.push_back("bytewise");
        PtySession session(LineFixture(), args);
        TypeParts(session, {"ab"});
        session.Resize(25, 70);
        TypeParts(session, {"c"});
        session.WaitForScreenText("abc");
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        EXPECT_EQ(session.Screen().cursor, (e2e::Cursor{c.start.row, c.start.col + 3}));
        session.Type("\r");
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_EQ(Row(session.Screen().RowText(c.start.row + 1)), Row("[abc]"));
    }
}

// A resize while the entry waits: it is drawn again at the new width.
TEST_F(LineEditingTest, AResizeDrawsTheEntryAgainAtTheNewWidth) {
    PtySession session(LineFixture());
    const std::string typed(100, 'x');
    TypeParts(session, {typed});
    ASSERT_EQ(session.WaitForInput(), kLineReadMode);
    EXPECT_EQ(RenderScreen(session.Screen()),
              Row("> " + std::string(78, 'x')) + Row(std::string(22, 'x')) + Cursor(1, 22));
    session.Resize(25, 60);
    session.WaitForScreenText(std::string(42, 'x'));
    ASSERT_EQ(session.WaitForInput(), kLineReadMode);
    EXPECT_EQ(RenderScreen(session.Screen()),
              Row("> " + std::string(58, 'x')) + Row(std::string(42, 'x')) + Cursor(1, 42));
    session.Type("!\r");
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    const std::string delivered = "[" + typed + "!]";
    const ScreenSnapshot screen = session.Screen();
    EXPECT_EQ(screen.RowText(2), delivered.substr(0, 60));
    EXPECT_EQ(Row(screen.RowText(3)), Row(delivered.substr(60)));
}

// 1 MiB typed at once: the entry stops at 4095 characters, the rest is
// ignored, and a read delivers its first 128.
TEST_F(LineEditingTest, AMebibytePastedAtOnce) {
    PtySession session(LineFixture());
    ASSERT_EQ(session.WaitForInput(), kLineReadMode);
    session.Type(std::string(1 << 20, 'x'));
    ASSERT_EQ(session.WaitForInput(), kLineReadMode);
    session.Type("\r");
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    // "> " and 4095 characters leave 17 on the entry's last row.
    const ScreenSnapshot screen = session.Screen();
    EXPECT_EQ(Row(screen.RowText(screen.cursor.row - 3)), Row(std::string(17, 'x')));
    // Built by appending: GCC's -O3 takes a literal joined to a temporary
    // string for an overlapping copy (-Wrestrict).
    std::string first_row = "[";
    first_row.append(79, 'x');
    std::string last_row(49, 'x');
    last_row += ']';
    EXPECT_EQ(screen.RowText(screen.cursor.row - 2), first_row);
    EXPECT_EQ(Row(screen.RowText(screen.cursor.row - 1)), Row(last_row));
}

// Where the console would not edit, the terminal's own line mode still does:
// TERM=dumb, and output that goes elsewhere.
TEST_F(LineEditingTest, TheTerminalsLineModeWhereTheLayerDoesNotEdit) {
    const std::string program =
        test_support::ShellCommand(test_support::TargetCommand(ProgramPath("addtwo")));
    const std::vector<std::string> commands = {"TERM=dumb exec " + program,
                                               "exec " + program + " >/dev/null"};
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        PtySession session(kHostProgram, "/bin/sh", {"-c", command});
        for (const char* entry : {"12\r", "-5\r"}) {
            ASSERT_EQ(session.WaitForInput(), kLineMode);
            session.Type(entry);
        }
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    }
}

// The cores of SIGQUIT are of no interest.
void NoCores() {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
}

// A signal that ends the program during an edit, by kill(2) or by its key:
// the terminal is left in the mode it had, in every detail.
TEST_F(LineEditingTest, TheModeComesBackWhenTheProgramIsEndedDuringAnEdit) {
    NoCores();
    struct Case {
        const char* what;
        int signal;
        std::string key;  // typed instead of sent, when not empty
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, ""}, {"SIGHUP", SIGHUP, ""},     {"SIGINT", SIGINT, ""},
        {"SIGQUIT", SIGQUIT, ""}, {"Ctrl+C", SIGINT, "\x03"}, {"Ctrl+\\", SIGQUIT, "\x1c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const termios found = NewTerminalSettings();
        PtySession session(ProgramPath("addtwo"));
        TypeParts(session, {"12\x1b[D"});
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        if (c.key.empty()) {
            session.Signal(c.signal);
        } else {
            session.Type(c.key);
        }
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Killed(c.signal));
        EXPECT_TRUE(SameSettings(session.Settings(), found));
    }
}

// Run by an interactive shell, which gives the job the terminal and takes it
// back at a stop: Ctrl+Z stops the program during an edit, `fg` continues it,
// and the entry is drawn again at the start of the row the shell left.
TEST_F(LineEditingTest, CtrlZAndFgDuringAnEdit) {
    std::string command;
    for (const std::string& word : test_support::TargetCommand(LineFixture())) {
        command += (command.empty() ? "" : " ") + word;
    }
    PtySession shell(kHostProgram, "/usr/bin/env",
                     {"PS1=$ ", "HOME=/", "/bin/bash", "--norc", "--noprofile", "-i"});
    shell.WaitForScreenText("$");
    shell.Type(command + "\r");
    shell.WaitForScreenText(">");
    ASSERT_EQ(shell.WaitForInput(), kLineReadMode);
    shell.Type("12");
    ASSERT_EQ(shell.WaitForInput(), kLineReadMode);
    const termios editing = shell.Settings();
    shell.Type("\x1a");
    shell.WaitForScreenText("Stopped");
    shell.Type("fg\r");
    shell.WaitForScreenText("12");
    ASSERT_EQ(shell.WaitForInput(), kLineReadMode);
    EXPECT_TRUE(SameSettings(shell.Settings(), editing)) << "editing again after the continue";
    // The shell echoes the job's command line, then the entry is drawn again.
    const ScreenSnapshot continued = shell.Screen();
    EXPECT_EQ(continued.RowText(continued.cursor.row).substr(0, 2), "12");
    EXPECT_EQ(continued.cursor.col, 2);
    shell.Type("3\r");
    shell.WaitForScreenText("[123]");
    shell.Type("exit\r");
    EXPECT_EQ(shell.WaitForExit(), ExitStatus::Exited(0));
}

}  // namespace
}  // namespace e2e
