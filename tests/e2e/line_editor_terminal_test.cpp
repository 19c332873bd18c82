// The terminal's side of the line editor, on an 80 x 25 terminal: what the
// screen shows after the program's own signal handlers, continues, stops, the
// background and resizes, and the keys as a slow link delivers them.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pty_session.h"
#include "target_command.h"

namespace e2e {
namespace {

std::string EditorFixture() { return E2E_EDITOR_FIXTURE_PATH; }

class LineEditorTerminalTest : public PtyTest {};

std::string Left(int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += "\x1b[D";
    return keys;
}

// A handler of the program's that writes through the library while the cursor
// stands in the middle of the entry: the entry is drawn again, whole, after
// what it wrote, and Enter's line break follows it. The read goes on after
// such a handler (SA_RESTART) or ends with EINTR; either way.
TEST_F(LineEditorTerminalTest, AHandlerThatWroteHasTheEntryDrawnAgainAfterIt) {
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "with SA_RESTART" : "without SA_RESTART");
        std::vector<std::string> options = {"usr1=write"};
        if (restart) options.push_back("restart");
        PtySession session(EditorFixture(), options);
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        session.Type("hello world");
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        session.Type(Left(5));
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        session.Signal(SIGUSR1);
        session.WaitForScreenText("[U]");
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        session.Type("\r");
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_EQ(RenderScreen(session.Screen()),
                  "> hello {1:[U]}hello world|\n"
                  "[hello world]|\n"
                  "cursor 2,0\n"
                  "{1} fg=14 bg=1\n");
    }
}

// A row as the rendering shows it: trailing blanks trimmed.
std::string Row(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text + "|\n";
}

std::string CursorAt(int row, int col) {
    return "cursor " + std::to_string(row) + "," + std::to_string(col) + "\n";
}

// /proc/PID/syscall's number and first argument while the process sleeps in
// a system call; -1 while it runs.
long SystemCallOf(pid_t pid, unsigned long* first_argument) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    std::string text;
    std::getline(file, text);
    long number = -1;
    if (std::sscanf(text.c_str(), "%ld %lx", &number, first_argument) != 2) return -1;
    return number;
}

// Whether the process sleeps in write(2): its output held back by the
// terminal (Ctrl+S).
bool BlockedInWrite(pid_t pid) {
    unsigned long fd = 0;
    const long call = SystemCallOf(pid, &fd);
    return call >= 0 && call == WriteCallNumber();
}

// The state letter of /proc/PID/stat: 'T' once the process is stopped.
char ProcessState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t after_name = text.rfind(')');
    return after_name == std::string::npos || after_name + 2 >= text.size() ? '?'
                                                                            : text[after_name + 2];
}

void WaitUntilStopped(pid_t pid) {
    for (int tries = 0; tries < 5000 && ProcessState(pid) != 'T'; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(ProcessState(pid), 'T') << "the program never stopped";
}

// A handler that writes while the editor's drawing is under way, its write
// held back by the terminal (Ctrl+S, then Ctrl+Q with Enter after it): the
// handler's text is held until the drawing is out, and then the whole entry is
// drawn again after it, before Enter is taken.
TEST_F(LineEditorTerminalTest, AHandlerHeldDuringADrawingHasTheEntryDrawnAgainAfterIt) {
    PtySession session(EditorFixture(), {"usr1=write", "restart"});
    ASSERT_EQ(session.WaitForInput(), kLineReadMode);
    session.Type("hello world");
    ASSERT_EQ(session.WaitForInput(), kLineReadMode);
    session.Type(Left(5));
    ASSERT_EQ(session.WaitForInput(), kLineReadMode);
    session.Type("\x13");  // the terminal holds what is written from now on
    session.Type("X");
    for (int tries = 0;
         tries < 10000 && !(BlockedInWrite(session.Pid()) && ProcessState(session.Pid()) == 'S');
         ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(BlockedInWrite(session.Pid())) << "the drawing of X never waited for the terminal";
    session.Signal(SIGUSR1);
    session.Type("\x11\r");
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(RenderScreen(session.Screen()),
              "> hello X{1:[U]}hello Xworld|\n"
              "[hello Xworld]|\n"
              "cursor 2,0\n"
              "{1} fg=14 bg=1\n");
}

// A continue that follows no stop of the editor's: sent alone, or after a stop
// no handler sees (SIGSTOP from outside a shell). The entry stays where it
// stands, after its prompt.
TEST_F(LineEditorTerminalTest, AContinueWithoutAStopLeavesTheEntryAfterItsPrompt) {
    for (const bool stop_first : {false, true}) {
        SCOPED_TRACE(stop_first ? "SIGSTOP, then SIGCONT" : "SIGCONT alone");
        PtySession session(EditorFixture(), {"column=3"});
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        session.Type("hello");
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        if (stop_first) {
            session.Signal(SIGSTOP);
            WaitUntilStopped(session.Pid());
        }
        session.Signal(SIGCONT);
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        EXPECT_EQ(RenderScreen(session.Screen()), Row("   > hello") + CursorAt(0, 10));
        session.Type("!\r");
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_EQ(RenderScreen(session.Screen()),
                  Row("   > hello!") + Row("[hello!]") + CursorAt(2, 0));
    }
}

// The fixture run by an interactive shell, which gives the job the terminal
// and takes it back after it.
class ShellJob {
public:
    // `before` goes before the command, on its line.
    explicit ShellJob(const std::string& before = "")
        : shell_(kHostProgram, "/usr/bin/env", ShellArguments()) {
        shell_.WaitForScreenText("$");
        std::string command = before;
        for (const std::string& word : test_support::TargetCommand(EditorFixture())) {
            command += (command.empty() ? "" : " ") + word;
        }
        shell_.Type(command + "\r");
        shell_.WaitForScreenText(">");
        prompt_row_ = shell_.Screen().cursor.row;
    }
    PtySession& Shell() { return shell_; }
    // The row of the job's prompt: below the command line, which takes two
    // rows where the build's folder has a long name.
    int PromptRow() const { return prompt_row_; }
    // Waits until the shell has run a command after the job: its output,
    // "done", is not the echo of its command line.
    void WaitForTheShell() {
        shell_.Type("echo d\"\"one\r");
        shell_.WaitForScreenText("done");
    }

private:
    static std::vector<std::string> ShellArguments() {
        return {"PS1=$ ", "HOME=/", "/bin/bash", "--norc", "--noprofile", "-i"};
    }
    PtySession shell_;
    int prompt_row_ = 0;
};

// The row of the screen that starts with `text`, or -1.
int RowStartingWith(const ScreenSnapshot& screen, const std::string& text) {
    for (int row = 0; row < screen.rows; ++row) {
        if (screen.RowText(row).rfind(text, 0) == 0) return row;
    }
    return -1;
}

// The cores of SIGQUIT are of no interest.
void NoCores() {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
}

// An entry of two rows, the cursor at its start: a signal key that ends or
// stops the program leaves the cursor below the entry, and what the shell
// writes next lands there, with the entry's rows as they were.
TEST_F(LineEditorTerminalTest, ASignalKeyMidEntryLeavesTheShellBelowTheEntry) {
    NoCores();
    struct Case {
        const char* what;
        std::string key;
        std::string shell_says;  // once the shell has the terminal again
    };
    const Case cases[] = {
        {"Ctrl+C", "\x03", ""},
        {"Ctrl+\\", "\x1c", "Quit"},
        {"Ctrl+Z", "\x1a", "Stopped"},
    };
    const std::string second_row(42, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShellJob job;
        PtySession& shell = job.Shell();
        ASSERT_EQ(shell.WaitForInput(), kLineReadMode);
        shell.Type(std::string(120, 'x'));
        ASSERT_EQ(shell.WaitForInput(), kLineReadMode);
        shell.Type("\x01");
        ASSERT_EQ(shell.WaitForInput(), kLineReadMode);
        const int entry_row = RowStartingWith(shell.Screen(), "> x");
        ASSERT_GE(entry_row, 0);
        shell.Type(c.key);
        shell.WaitForScreenText(c.shell_says);
        // The shell's prompt again, below the entry: the job has ended or stopped.
        shell.WaitForScreen(
            [&](const ScreenSnapshot& screen) {
                for (int row = entry_row + 2; row < screen.rows; ++row) {
                    if (Row(screen.RowText(row)) == Row("$")) return true;
                }
                return false;
            },
            "the shell's prompt below the entry");
        job.WaitForTheShell();
        const ScreenSnapshot after = shell.Screen();
        SCOPED_TRACE(RenderScreen(after));
        EXPECT_EQ(after.RowText(entry_row), "> " + std::string(78, 'x'));
        EXPECT_EQ(Row(after.RowText(entry_row + 1)), Row(second_row));
        EXPECT_GT(after.cursor.row, entry_row + 1);
        for (int row = entry_row + 2; row <= after.cursor.row; ++row) {
            EXPECT_EQ(after.RowText(row).find("xxxx"), std::string::npos) << "row " << row;
        }
        if (c.key == "\x1a") {
            shell.Type("fg\r");
            ASSERT_EQ(shell.WaitForInput(), kLineReadMode);
            shell.Type("!\r");
            shell.WaitForScreenText("[!xxxx");
        }
        shell.Type("exit\r");
        EXPECT_EQ(shell.WaitForExit(), ExitStatus::Exited(0));
    }
}

// Rows of the screen that show `text`.
int RowsShowing(const ScreenSnapshot& screen, const std::string& text) {
    int rows = 0;
    for (int row = 0; row < screen.rows; ++row) {
        if (screen.RowText(row).find(text) != std::string::npos) ++rows;
    }
    return rows;
}

// The signals that end the program, sent from outside with the cursor at the
// start of an entry of two rows: the program ends with the cursor at column
// 0 below the entry, and with the terminal's mode as it found it.
TEST_F(LineEditorTerminalTest, AnEndBySignalLeavesTheCursorBelowTheEntry) {
    if (!test_support::EmulatorWords().empty()) {
        GTEST_SKIP() << "an emulator writes a line of its own on the terminal when a signal ends "
                        "its program";
    }
    NoCores();
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(signal);
        const termios found = NewTerminalSettings();
        PtySession session(EditorFixture());
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        session.Type(std::string(120, 'x'));
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        session.Type("\x01");
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        session.Signal(signal);
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Killed(signal));
        EXPECT_EQ(RenderScreen(session.Screen()),
                  Row("> " + std::string(78, 'x')) + Row(std::string(42, 'x')) + CursorAt(2, 0));
        EXPECT_TRUE(SameSettings(session.Settings(), found));
    }
}

// Stopped during an edit and continued in the background (`bg`), the program
// draws nothing on the shell's lines: it reads, the terminal stops it, and
// `fg` has the entry drawn again. The shell tells of each stop at once (set -b).
TEST_F(LineEditorTerminalTest, BgDrawsNothingAndFgDrawsTheEntryAgain) {
    if (!test_support::EmulatorWords().empty()) {
        GTEST_SKIP() << "the shell's job lines name the emulator's long command, which moves the "
                        "rows compared";
    }
    ShellJob job("set -b;");
    PtySession& shell = job.Shell();
    ASSERT_EQ(shell.WaitForInput(), kLineReadMode);
    shell.Type("qz");
    ASSERT_EQ(shell.WaitForInput(), kLineReadMode);
    shell.Type("\x1a");
    shell.WaitForScreenText("Stopped");
    shell.Type("bg\r");
    shell.WaitForScreen(
        [](const ScreenSnapshot& screen) { return RowsShowing(screen, "Stopped") == 2; },
        "a second stop");
    job.WaitForTheShell();
    const ScreenSnapshot in_background = shell.Screen();
    EXPECT_EQ(RowsShowing(in_background, "qz"), 1) << RenderScreen(in_background);
    EXPECT_EQ(RowStartingWith(in_background, "> qz"), job.PromptRow())
        << RenderScreen(in_background);
    shell.Type("fg\r");
    ASSERT_EQ(shell.WaitForInput(), kLineReadMode);
    const ScreenSnapshot continued = shell.Screen();
    EXPECT_EQ(continued.RowText(continued.cursor.row).substr(0, 2), "qz")
        << RenderScreen(continued);
    EXPECT_EQ(continued.cursor.col, 2);
    shell.Type("!\r");
    shell.WaitForScreenText("[qz!]");
    shell.Type("exit\r");
    EXPECT_EQ(shell.WaitForExit(), ExitStatus::Exited(0));
}

// Keys as a slow link delivers them: the bytes of a UTF-8 character belong
// together however far apart they come, while a key after Esc belongs to it
// only within 50 ms. Each row's parts are typed that far apart, the first
// once the program waits. A pause longer than the 50 ms starts once the
// program has taken what came before it, so that a busy machine cannot run
// the parts together; a shorter one is the input's own timing, measured, and
// a run in which a busy machine stretched it past 40 ms is typed again.
TEST_F(LineEditorTerminalTest, KeysSplitByPauses) {
    using std::chrono::milliseconds;
    struct Case {
        const char* what;
        std::vector<std::string> parts;
        milliseconds pause;
        std::string delivered;
    };
    const Case cases[] = {
        {"a two-byte character split by 20 ms",
         {"a\xc3",
          "\xa9"
          "b\r"},
         milliseconds(20),
         "a\xc3\xa9"
         "b"},
        {"a two-byte character split by 120 ms",
         {"a\xc3",
          "\xa9"
          "b\r"},
         milliseconds(120),
         "a\xc3\xa9"
         "b"},
        {"a four-byte character, each byte 120 ms apart",
         {"a\xf0", "\x9f", "\x98",
          "\x80"
          "b\r"},
         milliseconds(120),
         "a\xf0\x9f\x98\x80"
         "b"},
        {"a lead byte and a byte that cannot continue it",
         {"a\xc3", "b\r"},
         milliseconds(120),
         "ab"},
        {"Left split by 20 ms", {"ab\x1b", "[D", "c\r"}, milliseconds(20), "acb"},
        {"Esc, then 120 ms, then the rest of Left",
         {"ab\x1b", "[D", "c\r"},
         milliseconds(120),
         "[Dc"},
    };
    const milliseconds esc_wait(50);
    const milliseconds longest_short_pause(40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int run = 1;; ++run) {
            PtySession session(EditorFixture());
            ASSERT_EQ(session.WaitForInput(), kLineReadMode);
            bool stretched = false;
            auto typed = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < c.parts.size(); ++i) {
                if (i > 0 && c.pause > esc_wait) {
                    session.WaitForInput();
                    std::this_thread::sleep_for(c.pause);  // the input's own timing, not a wait
                } else if (i > 0) {
                    std::this_thread::sleep_for(c.pause);  // the input's own timing, not a wait
                    stretched =
                        stretched || std::chrono::steady_clock::now() - typed > longest_short_pause;
                }
                session.Type(c.parts[i]);
                typed = std::chrono::steady_clock::now();
            }
            EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
            if (stretched && run < 20) continue;
            EXPECT_EQ(session.Screen().RowText(1).substr(0, c.delivered.size() + 2),
                      "[" + c.delivered + "]");
            break;
        }
    }
}

// tmux, a terminal that rewraps its rows when its width changes, run in the
// harness's terminal: the program runs in tmux's pane, and the pane shows
// what tmux itself says it holds. Keys typed into the harness's terminal
// reach the program through tmux, and a resize of it resizes the pane.
class TmuxPane {
public:
    explicit TmuxPane(const std::vector<std::string>& options)
        : socket_("console80-test-" + std::to_string(getpid()) + "-" +
                  std::to_string(++panes_started)),
          session_(kHostProgram, "/usr/bin/env", Arguments(socket_, options)) {
        for (int tries = 0; tries < 5000 && PanePid() <= 0; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~TmuxPane() { Tmux({"kill-server"}); }
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    PtySession& Terminal() { return session_; }

    // Once the pane's program sleeps in a read of its terminal and tmux has
    // shown the same for 20 ms: the pane's rows from the top of its history,
    // trailing blanks trimmed, and its cursor, as RenderScreen gives them.
    std::string WaitForInput() {
        std::string last;
        for (int tries = 0; tries < 5000; ++tries) {
            session_.WaitForScreen([](const ScreenSnapshot&) { return true; }, "");
            const std::string now = BlockedInRead() ? Shown() : "";
            if (!now.empty() && now == last) return now;
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the program in tmux never waited for a key";
        return last;
    }

    // Until the pane's own terminal has the width: the system has then sent
    // its program SIGWINCH.
    void WaitForWidth(int cols) {
        for (int tries = 0; tries < 5000 && PaneWidth() != cols; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(PaneWidth(), cols) << "tmux never gave its pane the new width";
    }

private:
    int PaneWidth() const {
        const int fd =
            open(("/proc/" + std::to_string(PanePid()) + "/fd/0").c_str(), O_RDONLY | O_NOCTTY);
        winsize size{};
        const bool known = fd >= 0 && ioctl(fd, TIOCGWINSZ, &size) == 0;
        if (fd >= 0) close(fd);
        return known ? size.ws_col : -1;
    }

    // No signal waits to be handled: one sent before is behind it.
    bool NothingPending() const {
        std::ifstream status("/proc/" + std::to_string(PanePid()) + "/status");
        int pending_lines = 0;
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
                if (line.find_first_not_of("0\t ", 7) != std::string::npos) return false;
                ++pending_lines;
            }
        }
        return pending_lines == 2;
    }

    static std::vector<std::string> Arguments(const std::string& socket,
                                              const std::vector<std::string>& options) {
        std::vector<std::string> args = {"TERM=xterm", "/usr/bin/tmux", "-f", "/dev/null", "-L",
                                         socket,       "new-session",   "-x", "80",        "-y",
                                         "25"};
        for (std::string& word : test_support::TargetCommand(EditorFixture(), options)) {
            args.push_back(std::move(word));
        }
        for (const char* word : {";", "set", "-g", "status", "off"}) args.emplace_back(word);
        return args;
    }

    std::string Tmux(const std::vector<std::string>& args) const {
        std::vector<std::string> words = {"/usr/bin/tmux", "-L", socket_};
        words.insert(words.end(), args.begin(), args.end());
        FILE* pipe = popen((test_support::ShellCommand(words) + " 2>/dev/null").c_str(), "r");
        if (pipe == nullptr) return "";
        std::string output;
        char buffer[4096];
        for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, got);
        pclose(pipe);
        return output;
    }

    pid_t PanePid() const {
        return static_cast<pid_t>(std::atoi(Tmux({"display", "-p", "#{pane_pid}"}).c_str()));
    }

    // read(2) of standard input.
    bool BlockedInRead() const {
        unsigned long fd = 1;
        const long call = SystemCallOf(PanePid(), &fd);
        return call >= 0 && call == ReadCallNumber() && fd == 0 && ProcessState(PanePid()) == 'S' &&
               NothingPending();
    }

    std::string Shown() const {
        // Rows rewrapped off the top are in tmux's history: shown with the rest.
        std::istringstream rows(Tmux({"capture-pane", "-p", "-S", "-"}));
        std::string rendered;
        std::string pending;  // blank rows, shown only when a row follows them
        for (std::string row; std::getline(rows, row);) {
            row.erase(row.find_last_not_of(' ') + 1);
            if (row.empty()) {
                pending += "|\n";
            } else {
                rendered += pending + row + "|\n";
                pending.clear();
            }
        }
        int x = 0;
        int y = 0;
        int history = 0;
        std::sscanf(Tmux({"display", "-p", "#{cursor_x} #{cursor_y} #{history_size}"}).c_str(),
                    "%d %d %d", &x, &y, &history);
        return rendered + CursorAt(history + y, x);
    }

    static inline int panes_started =
        0;  // each pane its own server: one ending is not the next one's
    std::string socket_;
    PtySession session_;
};

// A resize while the entry waits: the entry drawn once, at its prompt's place
// at the new width, nothing of it left on other rows, on a terminal that keeps
// its rows (libvterm) and on one that rewraps them (tmux). The prompt at
// column 20 as addtwo's is; the keys typed, then the terminal's new width.
struct ResizeCase {
    const char* what;
    std::vector<std::string> options;
    std::string keys;
    int width;
    std::string kept;       // the screen after the resize on a terminal that keeps its rows
    std::string rewrapped;  // and on one that rewraps them
};

std::vector<ResizeCase> ResizeCases() {
    const std::string prompt = "prompt=Enter an integer 1: ";
    return {
        {"100 characters, narrower",
         {},
         std::string(100, 'x'),
         60,
         Row("> " + std::string(58, 'x')) + Row(std::string(42, 'x')) + CursorAt(1, 42),
         Row("> " + std::string(58, 'x')) + Row(std::string(42, 'x')) + CursorAt(1, 42)},
        {"100 characters, narrower by more than the second row",
         {},
         std::string(100, 'x'),
         50,
         Row("> " + std::string(48, 'x')) + Row(std::string(50, 'x')) + Row("xx") + CursorAt(2, 2),
         Row("> " + std::string(48, 'x')) + Row(std::string(50, 'x')) + Row("xx") + CursorAt(2, 2)},
        {"100 characters, wider",
         {},
         std::string(100, 'x'),
         120,
         Row("> " + std::string(100, 'x')) + CursorAt(0, 102),
         Row("> " + std::string(100, 'x')) + CursorAt(0, 102)},
        {"100 characters, the cursor at the start, narrower",
         {},
         std::string(100, 'x') + "\x01",
         60,
         Row("> " + std::string(58, 'x')) + Row(std::string(42, 'x')) + CursorAt(0, 2),
         Row("> " + std::string(58, 'x')) + Row(std::string(42, 'x')) + CursorAt(0, 2)},
        {"the prompt cut by the new width",
         {"column=20", prompt},
         "12345",
         30,
         Row(std::string(20, ' ') + "Enter an i") + Row("12345") + CursorAt(1, 5),
         Row(std::string(20, ' ') + "Enter an i") + Row("nteger 1: 12345") + CursorAt(1, 15)},
    };
}

TEST_F(LineEditorTerminalTest, AResizeOnATerminalThatKeepsItsRows) {
    for (const ResizeCase& c : ResizeCases()) {
        SCOPED_TRACE(c.what);
        PtySession session(EditorFixture(), c.options);
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        session.Type(c.keys);
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        session.Resize(25, c.width);
        session.WaitForScreen([&](const ScreenSnapshot& screen) { return screen.cols == c.width; },
                              "the new width");
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        EXPECT_EQ(RenderScreen(session.Screen()), c.kept);
    }
}

TEST_F(LineEditorTerminalTest, AResizeOnATerminalThatRewrapsItsRows) {
    if (access("/usr/bin/tmux", X_OK) != 0)
        GTEST_SKIP() << "no tmux: tools/setup --test installs it";
    for (const ResizeCase& c : ResizeCases()) {
        SCOPED_TRACE(c.what);
        TmuxPane pane(c.options);
        pane.WaitForInput();
        pane.Terminal().Type(c.keys);
        pane.WaitForInput();
        pane.Terminal().Resize(25, c.width);
        pane.WaitForWidth(c.width);
        EXPECT_EQ(pane.WaitForInput(), c.rewrapped);
    }
}

// One step of a condition's input: keys typed once the program waits for
// them, or that many milliseconds after the step before (the input's own
// timing, as a slow link gives it), or a signal sent once the program waits.
struct Step {
    enum class Kind { kKeys, kKeysAfter, kSignal };
    Kind kind = Kind::kKeys;
    std::string keys;
    int pause_ms = 0;
    int signal = 0;
};
Step Keys(std::string keys) { return {Step::Kind::kKeys, std::move(keys)}; }
Step After(int pause_ms, std::string keys) {
    return {Step::Kind::kKeysAfter, std::move(keys), pause_ms};
}
Step Send(int signal) { return {Step::Kind::kSignal, "", 0, signal}; }

std::string Up(int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += "\x1b[A";
    return keys;
}

// The conditions the editor meets in a user's program and terminal, each with
// the rows its screen shows at the end above the cursor, which stands in
// column 0; every read in `mode`.
struct Condition {
    const char* what;
    std::vector<std::string> options;
    std::vector<Step> steps;
    std::vector<std::string> last_rows;
    TerminalMode mode = kLineReadMode;
    bool answers = true;  // the terminal says where its cursor is
};

std::vector<Condition> Conditions() {
    const std::string x100(100, 'x');
    const std::string edited =
        "ab\x1b[D"
        "c\r";
    std::vector<Condition> conditions = {
        {"the program's own echo off: the terminal's line mode, nothing shown",
         {"noecho"},
         {Keys("secret\r")},
         {"> [secret]"},
         {.canonical = true, .echo = false, .signals = true}},
        {"-onlcr: Enter from the entry's first row",
         {"-onlcr"},
         {Keys(x100), Keys("\x01"), Keys("\r")},
         {"> " + std::string(78, 'x'), std::string(22, 'x'), "[" + std::string(79, 'x'),
          std::string(21, 'x') + "]"}},
        {"a prompt ending at the last column",
         {"column=78"},
         {Keys("ab"), Keys("\x1b[D"
                           "c\r")},
         {std::string(78, ' ') + "> ", "acb", "[acb]"}},
        {"a prompt ending at the last cell",
         {"row=24", "column=78"},
         {Keys("ab"), Keys("\x1b[D"
                           "c\r")},
         {std::string(78, ' ') + "> ", "acb", "[acb]"}},
        {"a handler that writes nothing",
         {"usr1=quiet"},
         {Keys("hello"), Keys(Left(2)), Send(SIGUSR1), Keys("!\r")},
         {"> hel!lo", "[hel!lo]"}},
        {"a handler that writes nothing, no answer from the terminal",
         {"usr1=quiet"},
         {Keys("hello"), Keys(Left(2)), Send(SIGUSR1), Keys("!\r")},
         {"> hel!lo", "[hel!lo]"},
         kLineReadMode,
         false},
        {"a handler that writes",
         {"usr1=write"},
         {Keys("hello world"), Keys(Left(5)), Send(SIGUSR1), Keys("\r")},
         {"> hello [U]hello world", "[hello world]"}},
        {"a handler that writes, no answer from the terminal",
         {"usr1=write"},
         {Keys("hello world"), Keys(Left(5)), Send(SIGUSR1), Keys("\r")},
         {"> hello [U]hello world", "[hello world]"},
         kLineReadMode,
         false},
        {"a handler of a borrowed signal that writes nothing",
         {"int=quiet"},
         {Keys("hello"), Keys(Left(2)), Send(SIGINT), Keys("!\r")},
         {"> hel!lo", "[hel!lo]"}},
        {"a handler of a borrowed signal that writes nothing, no answer from the terminal",
         {"int=quiet"},
         {Keys("hello"), Keys(Left(2)), Send(SIGINT), Keys("!\r")},
         {"> hel!lo", "[hel!lo]"},
         kLineReadMode,
         false},
        {"a handler of a borrowed signal that writes",
         {"int=write"},
         {Keys("hello world"), Keys(Left(5)), Send(SIGINT), Keys("\r")},
         {"> hello [U]hello world", "[hello world]"}},
        {"a handler of a borrowed signal that writes, no answer from the terminal",
         {"int=write"},
         {Keys("hello world"), Keys(Left(5)), Send(SIGINT), Keys("\r")},
         {"> hello [U]hello world", "[hello world]"},
         kLineReadMode,
         false},
        {"SIGCONT alone",
         {"column=3"},
         {Keys("hello"), Send(SIGCONT), Keys("!\r")},
         {"   > hello!", "[hello!]"}},
        {"SIGTSTP with no shell to stop the program",
         {"column=3"},
         {Keys("hello"), Send(SIGTSTP), Keys("!\r")},
         {"   > hello!", "[hello!]"}},
        {"a lone Esc under a 1 ms timer without SA_RESTART",
         {"timer"},
         {Keys("ab"), Send(SIGUSR2), After(0, "\x1b"), After(150, "c\r")},
         {"> c", "[c]"}},
        {"Left split by 20 ms",
         {},
         {Keys("ab\x1b"), After(20, "[D"), After(20, "c\r")},
         {"> acb", "[acb]"}},
        {"Esc, then 120 ms, then the rest of Left",
         {},
         {Keys("ab\x1b"), After(120, "[D"), After(20, "c\r")},
         {"> [Dc", "[[Dc]"}},
        {"a UTF-8 character split by 20 ms",
         {},
         {Keys("a\xc3"), After(20,
                               "\xa9"
                               "b\r")},
         {"> a\xc3\xa9"
          "b",
          "[a\xc3\xa9"
          "b]"}},
        {"a UTF-8 character split by 120 ms",
         {},
         {Keys("a\xc3"), After(120,
                               "\xa9"
                               "b\r")},
         {"> a\xc3\xa9"
          "b",
          "[a\xc3\xa9"
          "b]"}},
        {"TERM=dumb: the terminal's line mode",
         {"term=dumb"},
         {Keys("ab\x7f"
               "c\r")},
         {"> ac", "[ac]"},
         kLineMode},
        {"TERM=dumb-emacs-ansi: edited",
         {"term=dumb-emacs-ansi"},
         {Keys(edited)},
         {"> acb", "[acb]"}},
        {"TERM=dumb-old: edited", {"term=dumb-old"}, {Keys(edited)}, {"> acb", "[acb]"}},
        // st's own Delete (ESC [ P) and Insert (ESC [ 4 h), under each of its names.
        {"TERM=st-256color: st's Delete and Insert",
         {"term=st-256color"},
         {Keys("abcdef\x7f\x01\x1b[P\x1b[4hX\r")},
         {"> Xcde", "[Xcde]"}},
        {"TERM=st: st's Delete and Insert",
         {"term=st"},
         {Keys("abcdef\x7f\x01\x1b[P\x1b[4hX\r")},
         {"> Xcde", "[Xcde]"}},
    };
    // 51 entries: the oldest is dropped; Up brings back the oldest kept, and
    // Down on the newest recalled one leaves it.
    Condition history{"51 entries, then Down on the newest recalled one", {"lines=53"}, {}, {}};
    for (int entry = 1; entry <= 51; ++entry)
        history.steps.push_back(Keys(std::to_string(entry) + "\r"));
    history.steps.push_back(Keys(Up(51) + "\r"));
    history.steps.push_back(Keys(Up(1) + "\x1b[B\r"));
    history.last_rows = {"> 2", "[2]", "> 51", "[51]"};
    conditions.push_back(history);
    return conditions;
}

void RunCondition(const Condition& c) {
    PtySession session(EditorFixture(), c.options);
    session.AnswerQueries(c.answers);
    for (const Step& step : c.steps) {
        if (step.kind == Step::Kind::kKeysAfter) {
            std::this_thread::sleep_for(std::chrono::milliseconds(step.pause_ms));
        } else {
            ASSERT_EQ(session.WaitForInput(), c.mode);
        }
        if (step.kind == Step::Kind::kSignal) {
            session.Signal(step.signal);
        } else {
            session.Type(step.keys);
        }
    }
    ASSERT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    const ScreenSnapshot screen = session.Screen();
    std::string shown;
    std::string expected;
    const int first = screen.cursor.row - static_cast<int>(c.last_rows.size());
    for (std::size_t i = 0; i < c.last_rows.size(); ++i) {
        shown += Row(first + static_cast<int>(i) >= 0 ? screen.RowText(first + static_cast<int>(i))
                                                      : "");
        expected += Row(c.last_rows[i]);
    }
    EXPECT_EQ(shown + CursorAt(0, screen.cursor.col), expected + CursorAt(0, 0))
        << RenderScreen(screen);
}

// A row whose wait times out fails alone; the others still run.
TEST_F(LineEditorTerminalTest, TheEditorUnderEachCondition) {
    for (const Condition& c : Conditions()) {
        SCOPED_TRACE(c.what);
        try {
            RunCondition(c);
        } catch (const std::exception& failure) {
            ADD_FAILURE() << failure.what();
        }
    }
}

}  // namespace
}  // namespace e2e
