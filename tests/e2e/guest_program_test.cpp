// The library as a guest in a program of a user's: its output is on the screen
// when each call returns, the program's own output lands where and in the
// colour the library left, and the program's signal handlers stay its own.
// And the programs on a terminal that takes no escape sequences.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "pty_session.h"
#include "target_command.h"

namespace e2e {
namespace {

const std::string kGuest = E2E_GUEST_FIXTURE_PATH;

class GuestProgramTest : public PtyTest {};

// The program computes (sleeps in nanosleep, not in a pause of the library)
// for good: the text must be shown meanwhile.
TEST_F(GuestProgramTest, TextIsOnTheScreenWhileTheProgramComputes) {
    PtySession session(kGuest, {"compute"});
    session.WaitForScreenText("working...");
    EXPECT_EQ(RenderScreen(session.Screen()), "working...|\ncursor 0,10\n");
}

TEST_F(GuestProgramTest, TheProgramsOwnOutputFollowsTheCursorAndColour) {
    PtySession session(kGuest, {"printf"});
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(RenderScreen(session.Screen()),
              "|\n|\n|\n|\n|\n"
              "          X{1:red}|\n"
              "cursor 5,14\n"
              "{1} fg=4 bg=default\n");
}

// Ctrl+C at a line prompt after a key read meets the program's own handler:
// the program goes on and ends with 0, not by SIGINT. The handler writes on
// its own; the entry is drawn again after what it wrote, and nothing typed is
// lost.
TEST_F(GuestProgramTest, TheProgramsSigintHandlerStaysAfterAKeyRead) {
    PtySession session(kGuest, {"sigint"});
    ASSERT_EQ(session.WaitForInput(), kRawMode);
    session.Type("k");
    ASSERT_EQ(session.WaitForInput(), kEditMode);
    session.Type("ab");
    ASSERT_EQ(session.WaitForInput(), kEditMode);
    session.Type("\x03");
    session.WaitForScreenText("[caught]ab");
    ASSERT_EQ(session.WaitForInput(), kEditMode);
    session.Type("xy\r");
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(RenderScreen(session.Screen()),
              "key? 107 line? ab[caught]abxy|\n"
              "abxy|\n"
              "cursor 2,0\n");
}

// Run through env, which sets TERM=dumb for the program alone.
// The arguments of /usr/bin/env, a host program, that start `program` with TERM=dumb.
std::vector<std::string> OnDumbTerminal(const std::string& program) {
    std::vector<std::string> args{"TERM=dumb"};
    for (std::string& word : test_support::TargetCommand(ProgramPath(program))) {
        args.push_back(std::move(word));
    }
    return args;
}

TEST_F(GuestProgramTest, ADumbTerminalGetsNoEscapeSequence) {
    PtySession colorname(kHostProgram, "/usr/bin/env", OnDumbTerminal("colorname"));
    EXPECT_EQ(colorname.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(colorname.RawOutput().find('\x1b'), std::string::npos)
        << ::testing::PrintToString(colorname.RawOutput());
    EXPECT_EQ(colorname.Screen().RowText(6).substr(0, 22), "Morwenna T. Quillfeath");

    PtySession addtwo(kHostProgram, "/usr/bin/env", OnDumbTerminal("addtwo"));
    for (const char* entry : {"12\r", "-5\r"}) {
        ASSERT_EQ(addtwo.WaitForInput(), kLineMode);
        addtwo.Type(entry);
    }
    EXPECT_EQ(addtwo.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(addtwo.RawOutput().find('\x1b'), std::string::npos)
        << ::testing::PrintToString(addtwo.RawOutput());
    EXPECT_NE(addtwo.RawOutput().find("The sum of the two integers is: +7"), std::string::npos);
}

// ClearScreen blanks the first 2000 cells, or every cell of a smaller screen,
// homes the cursor and pushes nothing into the scrollback.
TEST_F(GuestProgramTest, AClearBlanksTwoThousandCellsAndScrollsNothing) {
    struct Case {
        int rows;
        int cols;
        std::vector<std::string> attribute;  // none: the terminal's own colours
        int background;                      // of the blank cells, as the screen shows it
    };
    const Case cases[] = {
        {25, 80, {}, kDefaultColour},
        {24, 80, {}, kDefaultColour},
        {12, 40, {}, kDefaultColour},
        {43, 132, {}, kDefaultColour},
        {25, 80, {"1E"}, 1},
        {24, 80, {"1E"}, 1},
        {43, 132, {"1E"}, 1},
        {24, 80, {"8007"}, kDefaultColour},
        {25, 80, {"07"}, kDefaultColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) +
                     (c.attribute.empty() ? "" : " in " + c.attribute[0]));
        std::vector<std::string> args = {"clear"};
        args.insert(args.end(), c.attribute.begin(), c.attribute.end());
        PtySession session(kGuest, args, c.rows, c.cols);
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_EQ(session.LinesScrolledOff(), 0);
        const ScreenSnapshot screen = session.Screen();
        EXPECT_EQ(screen.cursor, (Cursor{0, 1})) << "the * at the top left";
        EXPECT_EQ(screen.At(0, 0).text, "*");
        int blank_cells = 0;
        int wrong_background = 0;
        int kept = 0;
        for (int cell = 1; cell < c.rows * c.cols; ++cell) {
            const Cell& shown = screen.At(cell / c.cols, cell % c.cols);
            if (cell < 2000) {
                if (shown.text.empty() || shown.text == " ") ++blank_cells;
                if (shown.bg != c.background) ++wrong_background;
            } else if (shown.text == "x") {
                ++kept;
            }
        }
        const int cleared = std::min(2000, c.rows * c.cols);
        EXPECT_EQ(blank_cells, cleared - 1);
        EXPECT_EQ(wrong_background, 0);
        EXPECT_EQ(kept, c.rows * c.cols - cleared) << "the cells past 2000 as they were";
    }
}

// 2000 blanks of the program's own from the top left leave the cursor where
// the console leaves it: past the 2000th cell, on the row below them, which on
// a screen of at most 2000 cells is the bottom row once the console scrolled.
// The text after them shows where: the screen is blank either way.
TEST_F(GuestProgramTest, TextAfterTheProgramsOwnBlanksLandsWhereTheConsolePutsIt) {
    struct Case {
        int rows;
        int cols;
        std::vector<std::string> attribute;
        Cursor star;
    };
    const Case cases[] = {
        {25, 80, {}, {24, 0}},       {25, 80, {"1E"}, {24, 0}}, {24, 80, {}, {23, 0}},
        {24, 80, {"1E"}, {23, 0}},   {12, 40, {}, {11, 0}},     {43, 132, {}, {15, 20}},
        {43, 132, {"1E"}, {15, 20}}, {20, 90, {}, {19, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) +
                     (c.attribute.empty() ? "" : " in " + c.attribute[0]));
        std::vector<std::string> args = {"blanks"};
        args.insert(args.end(), c.attribute.begin(), c.attribute.end());
        PtySession session(kGuest, args, c.rows, c.cols);
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
        const ScreenSnapshot screen = session.Screen();
        EXPECT_EQ(screen.At(c.star.row, c.star.col).text, "*");
        EXPECT_EQ(screen.cursor, (Cursor{c.star.row, c.star.col + 1}));
        int others = 0;
        for (int cell = 0; cell < std::min(2000, c.rows * c.cols); ++cell) {
            const int row = cell / c.cols;
            const int col = cell % c.cols;
            const std::string& text = screen.At(row, col).text;
            if (!(row == c.star.row && col == c.star.col) && !text.empty() && text != " ") ++others;
        }
        EXPECT_EQ(others, 0) << "blanks in the first 2000 cells";
    }
}

// A program that returns from main, without ExitProcess, still gets out what
// was gathered for its pipe.
TEST(GuestProgramPipedTest, ReturningFromMainSendsTheGatheredOutput) {
    const RunResult result = RunProgram(kGuest, {.args = {"return"}});
    ExpectEndedCleanly(result);
    EXPECT_EQ(result.output, "gathered, then out at the exit\r\n");
}

}  // namespace
}  // namespace e2e
