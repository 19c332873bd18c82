// The harness against its own fixture program: what it reads back from the
// emulated terminal, how it waits for input, and how it runs programs on pipes.
#include <signal.h>

#include <cerrno>
#include <functional>

#include "pty_session.h"

namespace e2e {
namespace {

const std::string kFixture = E2E_FIXTURE_PATH;

class HarnessTest : public PtyTest {};

ScreenSnapshot ScreenAfterPrinting(const std::string& bytes) {
    PtySession session(kFixture, {"print", bytes});
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    return session.Screen();
}

struct SgrCase {
    std::string parameters;
    int fg;
    int bg;
    bool reverse = false;
    bool underline = false;
};

// Together the rows use each of the 16 foreground and 16 background parameters once.
TEST_F(HarnessTest, SgrColoursReadBackAsConsoleColours) {
    const SgrCase cases[] = {
        {"0", kDefaultColour, kDefaultColour},
        {"0;30;40", 0, 0},
        {"0;31;44", 4, 1},
        {"0;32;42", 2, 2},
        {"0;33;43", 6, 6},
        {"0;34;41", 1, 4},
        {"0;35;45", 5, 5},
        {"0;36;46", 3, 3},
        {"0;37;47", 7, 7},
        {"0;90;101", 8, 12},
        {"0;91;100", 12, 8},
        {"0;92;105", 10, 13},
        {"0;93;106", 14, 11},
        {"0;94;104", 9, 9},
        {"0;95;102", 13, 10},
        {"0;96;103", 11, 14},
        {"0;97;107", 15, 15},
        {"0;31;44;7", 4, 1, true, false},
        {"0;31;44;4", 4, 1, false, true},
        {"0;31;44;7;4", 4, 1, true, true},
    };
    for (const SgrCase& row : cases) {
        SCOPED_TRACE("ESC[" + row.parameters + "m");
        const ScreenSnapshot screen = ScreenAfterPrinting("\x1b[" + row.parameters + "mX");
        EXPECT_EQ(screen.At(0, 0), (Cell{.text = "X",
                                         .fg = row.fg,
                                         .bg = row.bg,
                                         .reverse = row.reverse,
                                         .underline = row.underline}));
    }
}

TEST_F(HarnessTest, RendersTextAttributeRunsAndCursor) {
    const ScreenSnapshot screen = ScreenAfterPrinting(
        "plain\r\n"
        "\x1b[0;31;44mred\x1b[0m on \x1b[0;91mbright\x1b[0m\r\n"
        "\x1b[0;31;4mX\x1b[K\x1b[0m\r\n"  // erased cells keep only their background
        "\x1b[5;3H\x1b[0;30;107;7mrev\x1b[0;4mund\x1b[0m  \x1b[0;42m  ");
    EXPECT_EQ(RenderScreen(screen),
              "plain|\n"
              "{1:red} on {2:bright}|\n"
              "{3:X}|\n"
              "|\n"
              "  {4:rev}{5:und}  {6:  }|\n"
              "cursor 4,12\n"
              "{1} fg=4 bg=1\n"
              "{2} fg=12 bg=default\n"
              "{3} fg=4 bg=default underline\n"
              "{4} fg=0 bg=15 reverse\n"
              "{5} fg=default bg=default underline\n"
              "{6} fg=default bg=2\n");
    EXPECT_EQ(screen.Rows(),
              "plain|\n"
              "red on bright|\n"
              "X|\n"
              "|\n"
              "  revund|\n");
}

// A replay of what the terminal received draws what the terminal drew, so
// that a screen can be cut from a program's output at any byte afterwards.
TEST_F(HarnessTest, ReplayOfTheOutputDrawsTheSameScreen) {
    PtySession session(kFixture, {"print",
                                  "plain\r\n\x1b[0;31;44mred\x1b[0m \u65e5\x1b[5;3H"
                                  "\x1b[0;30;107;7mrev\x1b[0;4mund\x1b[0;42m\x1b[K\x1b[3;9H"});
    ASSERT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    const ScreenSnapshot shown = session.Screen();
    ScreenReplay replay;
    replay.Write(session.RawOutput());
    const ScreenSnapshot replayed = replay.Screen();
    EXPECT_EQ(RenderScreen(replayed), RenderScreen(shown));
    EXPECT_TRUE(replayed.cells == shown.cells);
    EXPECT_EQ(replayed.cursor, (Cursor{2, 8}));
}

struct CursorCase {
    std::string bytes;
    Cursor cursor;
    std::string rows;
};

TEST_F(HarnessTest, CursorFollowsWritesAndMoves) {
    const CursorCase cases[] = {
        {"abc", {0, 3}, "abc|\n"},
        {"\x1b[10;20Habc", {9, 22}, "|\n|\n|\n|\n|\n|\n|\n|\n|\n                   abc|\n"},
        {"\x1b[25;80H", {24, 79}, ""},
        {"a\u65e5b", {0, 4}, "a\u65e5b|\n"},  // a wide character takes two cells
        // The last column holds the cursor with a wrap pending...
        {std::string(80, 'x'), {0, 79}, std::string(80, 'x') + "|\n"},
        // ...and the next character goes to the next row.
        {std::string(81, 'x'), {1, 1}, std::string(80, 'x') + "|\nx|\n"},
    };
    for (const CursorCase& row : cases) {
        SCOPED_TRACE(row.bytes);
        const ScreenSnapshot screen = ScreenAfterPrinting(row.bytes);
        EXPECT_EQ(screen.cursor, row.cursor);
        EXPECT_EQ(screen.Rows(), row.rows);
    }
}

// The fixture first sleeps in a read of a pipe: only a read of the terminal counts.
TEST_F(HarnessTest, TypedLineIsEchoedAndRead) {
    PtySession session(kFixture, {"line"});
    EXPECT_EQ(session.WaitForInput(), kLineMode);
    EXPECT_EQ(RenderScreen(session.Screen()), "Name:|\ncursor 0,6\n");
    session.Type("hello\r");
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(3));
    EXPECT_EQ(RenderScreen(session.Screen()), "Name: hello|\nGot [hello]|\ncursor 2,0\n");
}

// The fixture prompts well before it switches to raw mode, discarding what was typed
// until then: a key typed at the prompt instead of at the read would be lost.
TEST_F(HarnessTest, WaitsForRawModeRead) {
    PtySession session(kFixture, {"key"});
    // The fixture's own raw mode keeps the signal keys.
    EXPECT_EQ(session.WaitForInput(),
              (TerminalMode{.canonical = false, .echo = false, .signals = true}));
    session.Type("x");
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(session.Screen().Rows(), "Key? got 0x78|\n");
}

TEST_F(HarnessTest, AnswersTerminalQueries) {
    PtySession session(kFixture, {"query"});
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(RenderScreen(session.Screen()), "|\n|\n|\n|\n|\nanswer ESC[5;10R|\ncursor 6,0\n");
}

TEST_F(HarnessTest, SignalEndsProgram) {
    PtySession session(kFixture, {"sleep"});
    session.Signal(SIGTERM);
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Killed(SIGTERM));
}

TEST_F(HarnessTest, DestructorKillsAndReapsProgram) {
    pid_t pid = -1;
    {
        PtySession session(kFixture, {"sleep"});
        pid = session.Pid();
        ASSERT_EQ(kill(pid, 0), 0);
    }
    const int result = kill(pid, 0);
    const int error = errno;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, ESRCH);
}

std::string ThrownMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

TEST_F(HarnessTest, WaitTimeoutsThrowWithTheScreen) {
    PtySession session(kFixture, {"sleep"});
    const std::string input_message = ThrownMessage([&] { session.WaitForInput(300ms); });
    EXPECT_NE(
        input_message.find("no read of the terminal within 300 ms; the screen:\ncursor 0,0\n"),
        std::string::npos)
        << input_message;
    const std::string exit_message = ThrownMessage([&] { session.WaitForExit(300ms); });
    EXPECT_NE(exit_message.find("did not end within 300 ms"), std::string::npos) << exit_message;
}

struct PipedCase {
    std::string name;
    RunOptions options;
    ExitStatus status;
    std::string output;
};

TEST(PipedRunTest, StandardStreamsAsChosen) {
    const std::string odd_bytes("a\0b\r\n\x1b[0m\xff", 11);
    const std::string large(1 << 20, 'z');  // more than any pipe holds at once, both ways
    const PipedCase cases[] = {
        {"bytes in",
         {.args = {"copy"}, .input = Input::kBytes, .input_bytes = odd_bytes},
         ExitStatus::Exited(0),
         odd_bytes},
        {"large input",
         {.args = {"copy"}, .input = Input::kBytes, .input_bytes = large},
         ExitStatus::Exited(0),
         large},
        {"input from /dev/null", {.args = {"copy"}}, ExitStatus::Exited(0), ""},
        {"input closed", {.args = {"copy"}, .input = Input::kClosed}, ExitStatus::Exited(10), ""},
        {"output closed",
         {.args = {"copy"},
          .input = Input::kBytes,
          .input_bytes = "abc",
          .output = Output::kClosed},
         ExitStatus::Exited(20),
         ""},
        {"output on /dev/full",
         {.args = {"copy"},
          .input = Input::kBytes,
          .input_bytes = "abc",
          .output = Output::kDevFull},
         ExitStatus::Exited(20),
         ""},
    };
    for (const PipedCase& row : cases) {
        SCOPED_TRACE(row.name);
        const RunResult result = RunProgram(kFixture, row.options);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.output.size(), row.output.size());
        EXPECT_TRUE(result.output == row.output);
        EXPECT_EQ(result.errors, "");
    }
}

TEST(PipedRunTest, HungProgramIsKilledAndThrows) {
    const std::string message =
        ThrownMessage([] { RunProgram(kFixture, {.args = {"sleep"}, .timeout = 300ms}); });
    EXPECT_NE(message.find("did not finish within 300 ms"), std::string::npos) << message;
}

}  // namespace
}  // namespace e2e
