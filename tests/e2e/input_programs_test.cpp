// addtwo, addthrice and readten holding their conversations on an 80 x 25
// terminal and on pipes; ReadKeystroke through a small program that prints the
// code it got, and the terminal's mode around it.
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pty_session.h"
#include "target_command.h"
// After the harness: its names in the tests' unnamed namespace hide the harness's.
#include "entry_programs.h"

namespace e2e {
namespace {

// Types each entry after the program is ready for it, in line mode.
void Converse(PtySession& session, const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        ASSERT_EQ(session.WaitForInput(), kLineReadMode) << "before " << entry;
        session.Type(entry);
    }
}

std::string AddtwoScreen(const std::string& first_row, const std::string& second_row,
                         const std::string& third_row, const std::string& sum) {
    return Row(first_row) + Row(second_row) + Row(third_row) + Row(Indent(kSum + sum));
}

class InputProgramsTest : public PtyTest {};

TEST_F(InputProgramsTest, AddtwoPrintsTheSumBelowItsTwoEntries) {
    struct Case {
        const char* what;
        std::vector<std::string> typed;
        std::string screen;
    };
    const Case cases[] = {
        {"12 and -5",
         {"12\r", "-5\r"},
         AddtwoScreen(Indent(kFirst + "12"), Indent(kSecond + "-5"), "", "+7") + Cursor(4, 0)},
        {"the sum wraps in 32 bits",
         {"2147483647\r", "1\r"},
         AddtwoScreen(Indent(kFirst + "2147483647"), Indent(kSecond + "1"), "", "-2147483648") +
             Cursor(4, 0)},
        {"two empty lines",
         {"\r", "\r"},
         AddtwoScreen(Indent(kFirst), Indent(kSecond), "", "+0") + Cursor(4, 0)},
        {"a rejected first entry: its message on row 1",
         {"+x\r", "5\r"},
         AddtwoScreen(Indent(kFirst + "+x"), " <invalid integer>  " + kSecond + "5", "", "+5") +
             Cursor(4, 0)},
        {"an overflow: the second prompt overwrites its end",
         {"2147483648\r", "5\r"},
         AddtwoScreen(Indent(kFirst + "2147483648"), " <32-bit integer ove" + kSecond + "5", "",
                      "+5") +
             Cursor(4, 0)},
        {"a rejected second entry: its message on row 2",
         {"12\r", "+\r"},
         AddtwoScreen(Indent(kFirst + "12"), Indent(kSecond + "+"), " <invalid integer>", "+12") +
             Cursor(4, 0)},
        {"Backspace edits the entry",
         {"13\x7f"
          "2\r",
          "-5\r"},
         AddtwoScreen(Indent(kFirst + "12"), Indent(kSecond + "-5"), "", "+7") + Cursor(4, 0)},
        {"Ctrl+D ends a line like Enter",
         {"12\x04", "-5\r"},
         AddtwoScreen(Indent(kFirst + "12"), Indent(kSecond + "-5"), "", "+7") + Cursor(4, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ctrl+D ends a line on a POSIX terminal only; a console takes it as a character.
        if (kConsoleHostReads && c.typed[0].back() == '\x04') continue;
        PtySession session(ProgramPath("addtwo"));
        Converse(session, c.typed);
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_EQ(RenderScreen(session.Screen()), c.screen);
    }
}

TEST_F(InputProgramsTest, AddtwoLeavesTheSumInColumns52And53) {
    PtySession session(ProgramPath("addtwo"));
    Converse(session, {"12\r", "-5\r"});
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    const ScreenSnapshot screen = session.Screen();
    EXPECT_EQ(screen.At(3, 52).text, "+");
    EXPECT_EQ(screen.At(3, 53).text, "7");
    EXPECT_EQ(screen.cursor, (e2e::Cursor{4, 0}));
}

std::string AddthriceScreen(const std::string& first, const std::string& second,
                            const std::string& sum) {
    return AddtwoScreen(Indent(kFirst + first), Indent(kSecond + second), "", sum) + Row(kPause);
}

TEST_F(InputProgramsTest, AddthriceRunsThreePassesEachEndedByAnEmptyLine) {
    struct Pass {
        std::string first;
        std::string second;
        std::string sum;
    };
    const Pass passes[] = {{"1", "2", "+3"}, {"-10", "4", "-6"}, {"", "7", "+7"}};
    PtySession session(ProgramPath("addthrice"));
    for (const Pass& pass : passes) {
        SCOPED_TRACE("pass " + pass.first + " + " + pass.second);
        Converse(session, {pass.first + "\r", pass.second + "\r"});
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        EXPECT_EQ(RenderScreen(session.Screen()),
                  AddthriceScreen(pass.first, pass.second, pass.sum) + Cursor(5, 0));
        session.Type("more\r");
        ASSERT_EQ(session.WaitForInput(), kLineReadMode)
            << "a line with text does not end the pause";
        EXPECT_EQ(RenderScreen(session.Screen()),
                  AddthriceScreen(pass.first, pass.second, pass.sum) + Row("more") + Cursor(6, 0));
        session.Type("\r");
    }
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
}

std::string ReadtenScreen(const std::vector<std::string>& rows, const std::string& values,
                          int cursor_row) {
    std::string screen;
    for (const std::string& row : rows) screen += Row(row);
    return screen + Row(values) + Cursor(cursor_row, 0);
}

// Each entry's row holds the prompt and the echo; a rejected entry's message
// comes on the row below, then the empty row of the program's line break.
TEST_F(InputProgramsTest, ReadtenPrintsItsTenEntriesInOneRun) {
    struct Entry {
        std::string typed;
        std::string message;  // "" for an accepted entry
    };
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::string values;
        int cursor_row;
    };
    const std::vector<Entry> empty_lines(10, Entry{"", ""});
    const Case cases[] = {
        {"accepted entries",
         {{"1", ""},
          {"-2", ""},
          {"3", ""},
          {"", ""},
          {"45", ""},
          {"-6", ""},
          {"7", ""},
          {"8", ""},
          {"9", ""},
          {"10", ""}},
         "+1-2+3+0+45-6+7+8+9+10",
         21},
        {"ten empty lines", empty_lines, "+0+0+0+0+0+0+0+0+0+0", 21},
        {"the smallest and the largest entry",
         {{"-2147483648", ""},
          {"2147483647", ""},
          {"", ""},
          {"", ""},
          {"", ""},
          {"", ""},
          {"", ""},
          {"", ""},
          {"", ""},
          {"", ""}},
         "-2147483648+2147483647+0+0+0+0+0+0+0+0",
         21},
        {"a rejected entry counts as 0 and moves the later rows down",
         {{"1", ""},
          {"+x", " <invalid integer>"},
          {"3", ""},
          {"4", ""},
          {"5", ""},
          {"6", ""},
          {"7", ""},
          {"8", ""},
          {"9", ""},
          {"10", ""}},
         "+1+0+3+4+5+6+7+8+9+10",
         22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.entries.size(), 10u);
        PtySession session(ProgramPath("readten"));
        std::vector<std::string> rows;
        for (const Entry& entry : c.entries) {
            ASSERT_EQ(session.WaitForInput(), kLineReadMode);
            session.Type(entry.typed + "\r");
            rows.push_back(kPrompt + entry.typed);
            if (!entry.message.empty()) rows.push_back(entry.message);
            rows.push_back("");
        }
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_EQ(RenderScreen(session.Screen()), ReadtenScreen(rows, c.values, c.cursor_row));
    }
}

TEST_F(InputProgramsTest, ReadtenGivesTheRestOfALongLineToTheNextEntryAtOnce) {
    PtySession session(ProgramPath("readten"));
    const std::string digits(85, '1');
    ASSERT_EQ(session.WaitForInput(), kLineReadMode);
    session.Type(digits + "\r");
    ASSERT_EQ(session.WaitForInput(), kLineReadMode);
    // The 85 digits wrap onto row 1; the second entry took 111 without an echo,
    // so the third prompt stands right below the second.
    const std::string first_line = kPrompt + digits;
    const std::vector<std::string> start = {first_line.substr(0, 80),
                                            first_line.substr(80),
                                            " <32-bit integer overflow>",
                                            "",
                                            kPrompt,
                                            kPrompt};
    std::string expected;
    for (const std::string& row : start) expected += Row(row);
    EXPECT_EQ(RenderScreen(session.Screen()), expected + Cursor(5, 24));

    std::vector<std::string> rows = start;
    rows.back() += "3";
    session.Type("3\r");
    rows.push_back("");
    for (int entry = 4; entry <= 10; ++entry) {
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        session.Type(std::to_string(entry) + "\r");
        rows.push_back(kPrompt + std::to_string(entry));
        rows.push_back("");
    }
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(RenderScreen(session.Screen()), ReadtenScreen(rows, "+0+111+3+4+5+6+7+8+9+10", 22));
}

// ---------------------------------------------------------------- ReadKeystroke

std::string KeystrokeFixture() { return E2E_KEYSTROKE_FIXTURE_PATH; }

// The whole terminal mode, as `stty -g` would print it.
std::string Describe(const termios& mode) {
    std::ostringstream out;
    out << std::hex << mode.c_iflag << ':' << mode.c_oflag << ':' << mode.c_cflag << ':'
        << mode.c_lflag;
    for (const cc_t c : mode.c_cc) out << ':' << static_cast<unsigned>(c);
    out << ':' << cfgetispeed(&mode) << ':' << cfgetospeed(&mode);
    return out.str();
}

// The mode a new pseudo-terminal starts with, as the session's does.
std::string DefaultMode() {
    int master = -1;
    int terminal = -1;
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) return "no pty";
    termios mode{};
    tcgetattr(terminal, &mode);
    close(terminal);
    close(master);
    return Describe(mode);
}

// The POSIX layer sets the terminal's mode and guards it against signals; under
// Wine the console host owns the mode, and the program is a Windows process.
constexpr const char* kHostOwnsTheMode =
    "the console host, not the program, sets the terminal's mode";

std::string TerminalPathOf(pid_t pid) {
    char path[256] = {};
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/0";
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "";
}

// Opened only for the moment of the look: a descriptor held open would keep
// the session from seeing the program close the terminal.
std::string ModeOf(const std::string& terminal_path) {
    const int fd = open(terminal_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return "cannot open " + terminal_path;
    termios mode{};
    tcgetattr(fd, &mode);
    close(fd);
    return Describe(mode);
}

TEST_F(InputProgramsTest, ReadKeystrokeGivesTheKeyWithoutEchoThenLinesWorkAsBefore) {
    struct Case {
        const char* what;
        std::string keys;
        std::string code;
    };
    // Wine's console never delivers Ctrl+C (it ends the program), Ctrl+Z or a
    // lone Esc as a key: under Wine those are left to the platform double's tests.
    struct KeyCase : Case {
        bool console_delivers = true;
    };
    const KeyCase cases[] = {
        {{"a", "a", "97"}},
        {{"Enter", "\r", "13"}},
        {{"Ctrl+C does not interrupt", "\x03", "3"}, false},
        {{"Ctrl+Z does not stop", "\x1a", "26"}, false},
        {{"an arrow key yields nothing", "\x1b[Ab", "98"}},
        {{"F5 yields nothing", "\x1b[15~c", "99"}},
        {{"Esc alone", "\x1b", "27"}, false},
    };
    const std::string line_mode = DefaultMode();
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (kConsoleHostReads && !c.console_delivers) continue;
        PtySession session(KeystrokeFixture());
        ASSERT_EQ(session.WaitForInput(), kKeyReadMode);
        const std::string terminal = TerminalPathOf(session.Pid());
        session.Type(c.keys);
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        EXPECT_EQ(RenderScreen(session.Screen()),
                  Row("key? " + c.code) + Row("line?") + Cursor(1, 6));
        session.Type("xy\r");
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_EQ(RenderScreen(session.Screen()),
                  Row("key? " + c.code) + Row("line? xy") + Row("xy") + Cursor(3, 0));
        // Under Wine the terminal's mode is the console host's, not the program's.
        if (!kConsoleHostReads) {
            EXPECT_EQ(ModeOf(terminal), line_mode) << "the mode found before, in every detail";
        }
    }
}

TEST_F(InputProgramsTest, TheModeComesBackWhenTheProgramIsEndedDuringTheKeyRead) {
    if (kConsoleHostReads) GTEST_SKIP() << kHostOwnsTheMode;
    // The cores of SIGQUIT are of no interest.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const std::string line_mode = DefaultMode();
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        PtySession session(KeystrokeFixture());
        ASSERT_EQ(session.WaitForInput(), kKeyReadMode);
        const std::string terminal = TerminalPathOf(session.Pid());
        ASSERT_NE(ModeOf(terminal), line_mode);
        session.Signal(signal);
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Killed(signal)) << "the signal still ends it";
        EXPECT_EQ(ModeOf(terminal), line_mode);
    }
}

// SIGKILL cannot be caught: the mode stays as the program set it, which shows
// that the look at the terminal after the end sees what the program left.
TEST_F(InputProgramsTest, AfterAnUncatchableKillTheModeIsSeenAsTheProgramLeftIt) {
    if (kConsoleHostReads) GTEST_SKIP() << kHostOwnsTheMode;
    PtySession session(KeystrokeFixture());
    ASSERT_EQ(session.WaitForInput(), kKeyReadMode);
    const std::string terminal = TerminalPathOf(session.Pid());
    const std::string raw_mode = ModeOf(terminal);
    session.Signal(SIGKILL);
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Killed(SIGKILL));
    EXPECT_EQ(ModeOf(terminal), raw_mode);
    EXPECT_NE(raw_mode, DefaultMode());
}

// A session leader's process group is orphaned, so the system drops the stop
// of SIGTSTP; the read goes on in mode 0 and still gets its key.
TEST_F(InputProgramsTest, ADroppedStopLeavesTheKeyReadAsItWas) {
    if (kConsoleHostReads) GTEST_SKIP() << kHostOwnsTheMode;
    PtySession session(KeystrokeFixture());
    ASSERT_EQ(session.WaitForInput(), kKeyReadMode);
    session.Signal(SIGTSTP);
    ASSERT_EQ(session.WaitForInput(), kKeyReadMode);
    session.Type("k");
    ASSERT_EQ(session.WaitForInput(), kLineReadMode);
    session.Type("\r");
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(session.Screen().RowText(0).substr(0, 8), "key? 107");
}

// ------------------------------------------------------------------- On pipes

const std::string kCleared(2000, ' ');

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string AddtwoOutput(const std::string& first, const std::string& second,
                         const std::string& sum) {
    return kCleared + Lines({kFirst + first, "", kSecond + second, "", kSum + sum});
}

// At the end of input nothing is taken in, so nothing is echoed: only the
// program's own line break follows the prompt.
TEST(InputProgramsPipedTest, ScriptsHoldTheSameConversationAndEndWithZero) {
    struct Case {
        const char* what;
        std::string program;
        std::string script;
        std::string output;
    };
    const std::string addtwo_ended = kCleared + Lines({kFirst, kSecond, kSum + "+0"});
    std::string readten_prompts_ended;
    for (int i = 0; i < 8; ++i) readten_prompts_ended += Lines({kPrompt});
    const Case cases[] = {
        {"addtwo, 12 and -5", "addtwo", "12\n-5\n", AddtwoOutput("12", "-5", "+7")},
        {"addtwo, a last line without its line break", "addtwo", "12\n-5",
         AddtwoOutput("12", "-5", "+7")},
        {"addtwo, nothing", "addtwo", "", addtwo_ended},
        {"addtwo, a script that ends early", "addtwo", "12\n",
         kCleared + Lines({kFirst + "12", "", kSecond, kSum + "+12"})},
        {"addtwo, a rejected entry", "addtwo", "+x\n5\n",
         kCleared +
             Lines({kFirst + "+x", " <invalid integer>", "", kSecond + "5", "", kSum + "+5"})},
        {"addthrice, nothing", "addthrice", "",
         addtwo_ended + Lines({kPause}) + addtwo_ended + Lines({kPause}) + addtwo_ended +
             Lines({kPause})},
        {"addthrice, a script that ends at the second pause", "addthrice", "1\n2\nx\n\n3\n4\n",
         AddtwoOutput("1", "2", "+3") + Lines({kPause, "x", ""}) + AddtwoOutput("3", "4", "+7") +
             Lines({kPause}) + addtwo_ended + Lines({kPause})},
        {"readten, nothing", "readten", "",
         kCleared + Lines({kPrompt, kPrompt}) + readten_prompts_ended +
             Lines({"+0+0+0+0+0+0+0+0+0+0"})},
        {"readten, a script that ends early", "readten", "5\n-6\n",
         kCleared + Lines({kPrompt + "5", "", kPrompt + "-6", ""}) + readten_prompts_ended +
             Lines({"+5-6+0+0+0+0+0+0+0+0"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult result =
            RunProgram(ProgramPath(c.program), {.input = Input::kBytes, .input_bytes = c.script});
        EXPECT_EQ(result.status, ExitStatus::Exited(0));
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.errors, "");
    }
}

TEST(InputProgramsPipedTest, NoInputMakesAProgramHangOrFail) {
    std::string binary;
    unsigned state = 12345;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1103515245u + 12345u;
        binary += static_cast<char>(state >> 16);
    }
    struct Case {
        const char* what;
        Input input;
        std::string bytes;
    };
    const Case inputs[] = {
        {"/dev/null", Input::kDevNull, ""},
        {"closed", Input::kClosed, ""},
        {"one line of 100000 digits", Input::kBytes, std::string(100000, '9')},
        {"200000 bytes of any value", Input::kBytes, binary},
        {"only line breaks", Input::kBytes, std::string(5000, '\n')},
    };
    for (const std::string program : {"addtwo", "addthrice", "readten"}) {
        for (const Case& c : inputs) {
            SCOPED_TRACE(program + ", " + c.what);
            const RunResult result =
                RunProgram(ProgramPath(program), {.input = c.input, .input_bytes = c.bytes});
            EXPECT_EQ(result.status, ExitStatus::Exited(0));
            EXPECT_EQ(result.errors, "");
        }
    }
}

// Standard input on a pipe, standard output on the terminal: the layer's echo
// of each line it takes in gives the screen of a typed run.
TEST_F(InputProgramsTest, APipedRunShowsTheScreenOfATypedOne) {
    PtySession typed(ProgramPath("addthrice"));
    Converse(typed,
             {"12\r", "-5\r", "x\r", "\r", "+x\r", "7\r", "\r", "1\r", "2\r", "later\r", "\r"});
    EXPECT_EQ(typed.WaitForExit(), ExitStatus::Exited(0));

    const std::string command =
        "printf '12\\n-5\\nx\\n\\n+x\\n7\\n\\n1\\n2\\nlater\\n\\n' | exec " +
        test_support::ShellCommand(test_support::TargetCommand(ProgramPath("addthrice")));
    PtySession piped(kHostProgram, "/bin/sh", {"-c", command});
    EXPECT_EQ(piped.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(RenderScreen(piped.Screen()), RenderScreen(typed.Screen()));

    // What both show: the third pass, 1 + 2, with "later" echoed below the
    // pause and the empty line that ended it taking the cursor one row on.
    const std::string third_pass = AddthriceScreen("1", "2", "+3") + Row("later") + Cursor(7, 0);
    EXPECT_EQ(RenderScreen(typed.Screen()), third_pass);
    EXPECT_EQ(RenderScreen(piped.Screen()), third_pass);
}

}  // namespace
}  // namespace e2e
