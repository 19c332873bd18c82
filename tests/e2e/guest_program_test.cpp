// The library as a guest in a program of a user's: its output is on the screen
// when each call returns, the program's own output lands where and in the
// colour the library left, and the program's signal handlers stay its own.
// And the programs on a terminal that takes no escape sequences.
#include <string>

#include "pty_session.h"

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
// the program goes on and ends with 0, not by SIGINT.
TEST_F(GuestProgramTest, TheProgramsSigintHandlerStaysAfterAKeyRead) {
    PtySession session(kGuest, {"sigint"});
    ASSERT_EQ(session.WaitForInput(), kRawMode);
    session.Type("k");
    ASSERT_EQ(session.WaitForInput(), kLineMode);
    session.Type("\x03");
    session.WaitForScreenText("[caught]");
    ASSERT_EQ(session.WaitForInput(), kLineMode);
    session.Type("xy\r");
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(RenderScreen(session.Screen()),
              "key? 107 line? ^C[caught]xy|\n"
              "xy|\n"
              "cursor 2,0\n");
}

// Run through env, which sets TERM=dumb for the program alone.
std::vector<std::string> OnDumbTerminal(const std::string& program) {
    return {"TERM=dumb", ProgramPath(program)};
}

TEST_F(GuestProgramTest, ADumbTerminalGetsNoEscapeSequence) {
    PtySession colorname("/usr/bin/env", OnDumbTerminal("colorname"));
    EXPECT_EQ(colorname.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(colorname.RawOutput().find('\x1b'), std::string::npos)
        << ::testing::PrintToString(colorname.RawOutput());
    EXPECT_EQ(colorname.Screen().RowText(6).substr(0, 22), "Morwenna T. Quillfeath");

    PtySession addtwo("/usr/bin/env", OnDumbTerminal("addtwo"));
    for (const char* entry : {"12\r", "-5\r"}) {
        ASSERT_EQ(addtwo.WaitForInput(), kLineMode);
        addtwo.Type(entry);
    }
    EXPECT_EQ(addtwo.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(addtwo.RawOutput().find('\x1b'), std::string::npos)
        << ::testing::PrintToString(addtwo.RawOutput());
    EXPECT_NE(addtwo.RawOutput().find("The sum of the two integers is: +7"), std::string::npos);
}

}  // namespace
}  // namespace e2e
