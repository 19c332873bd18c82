// Every signal the library borrows during an edit, sent from outside to a job
// of an interactive shell while it edits a line: in the foreground and in the
// background, with and without a handler of the program's, each sent twice
// where the job lives on after the first. After each, the terminal's whole
// mode and the whole screen, the shell's lines among them, are what a person
// at that terminal expects; at the end the line typed is the one delivered,
// and what is typed at the shell's prompt shows.
//
// The shell is dash, which leaves the terminal's mode as a job left it when
// the job stops or ends, so that a mode the library failed to put back shows
// at the shell's prompt (bash puts its own back, and draws its prompt's line
// itself).
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pty_session.h"
#include "target_command.h"

namespace e2e {
namespace {

std::string EditorFixture() { return E2E_EDITOR_FIXTURE_PATH; }

// What a signal does to a program that has no handler of it.
enum class ByDefault { kEnds, kStops, kNothing };

struct Borrowed {
    const char* name;  // as the fixture's catch= option takes it
    int number;
    ByDefault action;
    const char* ended_in_foreground;  // what the shell says then, on a row of its own
    const char* job_status;           // what the shell says of the job ended or stopped
};

// clang-format off
constexpr Borrowed kBorrowed[] = {
    {"TERM",  SIGTERM,  ByDefault::kEnds,    "Terminated", "Terminated"},
    {"HUP",   SIGHUP,   ByDefault::kEnds,    "Hangup",     "Hangup"},
    {"INT",   SIGINT,   ByDefault::kEnds,    "",           "Interrupt"},
    {"QUIT",  SIGQUIT,  ByDefault::kEnds,    "Quit",       "Quit"},
    {"TSTP",  SIGTSTP,  ByDefault::kStops,   "",           "Stopped"},
    {"TTIN",  SIGTTIN,  ByDefault::kStops,   "",           "Stopped (tty input)"},
    {"TTOU",  SIGTTOU,  ByDefault::kStops,   "",           "Stopped (tty output)"},
    {"CONT",  SIGCONT,  ByDefault::kNothing, "",           ""},
    {"WINCH", SIGWINCH, ByDefault::kNothing, "",           ""},
};
// clang-format on

// A file of /proc, or "" when its process has gone: a process reaped between
// the open and the read fails the read with ESRCH.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    try {
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

// The state letter of /proc/PID/stat (or of a thread's, PID/task/TID): 'T'
// stopped, 'Z' ended and not yet reaped, '?' reaped.
char StateOf(const std::string& process) {
    const std::string stat = ReadFile("/proc/" + process + "/stat");
    const std::size_t after_name = stat.rfind(')');
    return after_name == std::string::npos || after_name + 2 >= stat.size() ? '?'
                                                                            : stat[after_name + 2];
}

// Whether every thread of the job is in one of `states`: only then has a
// stop or an end reached the job as a whole, for its shell to see (an
// emulator's process has threads of its own).
bool AllThreadsIn(pid_t pid, const std::string& states) {
    const std::string process = std::to_string(pid);
    if (StateOf(process) == '?') return states.find('?') != std::string::npos;
    DIR* tasks = opendir(("/proc/" + process + "/task").c_str());
    if (tasks == nullptr) return states.find('?') != std::string::npos;
    bool all = true;
    while (dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        const char state = StateOf(process + "/task/" + task->d_name);
        all = all && states.find(state) != std::string::npos;
    }
    closedir(tasks);
    return all;
}

void WaitForState(pid_t pid, const std::string& states, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
    while (!AllThreadsIn(pid, states)) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error(std::string("the job never ") + what);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The job the shell runs: its one child.
pid_t JobOf(pid_t shell) {
    const std::string children =
        ReadFile("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
    return static_cast<pid_t>(std::atoi(children.c_str()));
}

// A folder of its own holding `editor`, a script that becomes the fixture
// (exec), so that the job's lines name a short command, as a user's would.
class ShortCommand {
public:
    ShortCommand() {
        char name[] = "/tmp/borrowed-signals-XXXXXX";
        if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = name;
        std::ofstream script(Path());
        script << "#!/bin/sh\nexec "
               << test_support::ShellCommand(test_support::TargetCommand(EditorFixture()))
               << " \"$@\"\n";
        script.close();
        chmod(Path().c_str(), 0755);
    }
    ~ShortCommand() {
        unlink(Path().c_str());
        rmdir(folder_.c_str());
    }
    ShortCommand(const ShortCommand&) = delete;
    ShortCommand& operator=(const ShortCommand&) = delete;
    const std::string& Folder() const { return folder_; }

private:
    std::string Path() const { return folder_ + "/editor"; }
    std::string folder_;
};

// The rows a person sees, built as the conversation goes; the cursor after
// the last one.
class Transcript {
public:
    void Add(const std::string& row) { rows_.push_back(row); }
    void Append(const std::string& text) { rows_.back() += text; }
    std::string Rendered() const {
        std::string shown;
        for (std::string row : rows_) {
            row.erase(row.find_last_not_of(' ') + 1);
            shown += row + "|\n";
        }
        return shown + "cursor " + std::to_string(rows_.size() - 1) + "," +
               std::to_string(rows_.back().size()) + "\n";
    }

private:
    std::vector<std::string> rows_;
};

// The screen as the transcript renders it. Where the system dumps a core
// for SIGQUIT the shell says so; the words take the same room.
std::string Shown(const ScreenSnapshot& screen) {
    std::string shown = RenderScreen(screen, {.attributes = false});
    const std::string dumped = "Quit (core dumped)";
    for (std::size_t at; (at = shown.find(dumped)) != std::string::npos;) {
        shown.replace(at, dumped.size(), "Quit" + std::string(dumped.size() - 4, ' '));
    }
    std::string trimmed;
    std::size_t start = 0;
    for (std::size_t end; (end = shown.find("|\n", start)) != std::string::npos; start = end + 2) {
        std::string row = shown.substr(start, end - start);
        row.erase(row.find_last_not_of(' ') + 1);
        trimmed += row + "|\n";
    }
    return trimmed + shown.substr(start);
}

// The shell's line about job 1.
std::string JobLine(const std::string& status, const std::string& command) {
    char padded[64];
    std::snprintf(padded, sizeof padded, "%-27s", status.c_str());
    return "[1] + " + std::string(padded) + command;
}

// One row of the table: the fixture reading a line with "hello" typed, as a
// job of an interactive dash, in the foreground or stopped in the
// background, with or without a handler of the signal that writes its name.
class SignalRun {
public:
    SignalRun(const ShortCommand& folder, const Borrowed& signal, bool background, bool handler)
        : signal_(signal),
          background_(background),
          handler_(handler),
          command_(std::string("editor") + (handler ? std::string(" catch=") + signal.name : "")),
          mark_(std::string("[") + signal.name + "]"),
          shell_(kHostProgram, "/usr/bin/env",
                 {"PS1=$ ", "HOME=/", "ENV=", "PATH=" + folder.Folder() + ":/usr/bin:/bin",
                  "/bin/sh", "-i"}) {}

    void Run() {
        transcript_.Add("$ ");
        ShellWaits();
        found_ = shell_.Settings();
        Type(command_ + "\r");
        transcript_.Append(command_);
        transcript_.Add("> ");
        ASSERT_EQ(shell_.WaitForInput(), kLineReadMode);
        Type("hello");
        transcript_.Append("hello");
        ASSERT_EQ(shell_.WaitForInput(), kLineReadMode);
        editing_ = shell_.Settings();
        job_ = JobOf(shell_.Pid());
        ASSERT_GT(job_, 0);
        Check("the entry typed", Editing);
        if (background_) {
            StopWithCtrlZ();
            Check("stopped by Ctrl+Z", AtThePrompt);
        }
        for (int send = 1; send <= 2 && alive_; ++send) {
            const std::string what = "sent " + std::string(send == 1 ? "once" : "twice");
            if (background_) {
                SendInTheBackground();
                Check(what, AtThePrompt);
            } else {
                SendInTheForeground(what);
            }
        }
        if (alive_) {
            if (stopped_) {
                BringBack();
                Check("brought back at the end", Editing);
            }
            Type("\r");
            transcript_.Add("[hello]");
            transcript_.Add("$ ");
            ShellWaits();
        }
        Type(":\r");
        transcript_.Append(":");
        transcript_.Add("$ ");
        ShellWaits();
        Check("at the end, a command typed at the prompt", AtThePrompt);
        Type("exit\r");
        EXPECT_EQ(shell_.WaitForExit(), ExitStatus::Exited(0));
    }

private:
    enum Holder { Editing, AtThePrompt };

    void Type(const std::string& keys) { shell_.Type(keys); }

    // The shell has written what the transcript holds, its prompt last, and
    // reads its next command in the terminal's line mode: one left in the
    // job's mode shows nothing typed at the prompt. (The screen, not the
    // shell's read, is waited on: a build for another processor than the
    // shell's does not know the number of the shell's read.)
    void ShellWaits() {
        const std::string expected = transcript_.Rendered();
        shell_.WaitForScreen(
            [&](const ScreenSnapshot& screen) { return Shown(screen) == expected; },
            "the screen\n" + expected);
        const TerminalMode mode = shell_.Mode();
        if (mode != kLineMode) {
            std::ostringstream what;
            what << "the shell reads its commands in the mode " << mode;
            throw std::runtime_error(what.str());
        }
    }

    bool Stops() const { return signal_.action == ByDefault::kStops; }
    bool Ends() const { return signal_.action == ByDefault::kEnds; }

    // The mode is the job's own while it edits, and the one the shell had
    // while the shell has the terminal.
    void Check(const std::string& when, Holder holder) {
        SCOPED_TRACE(when);
        const termios now = shell_.Settings();
        if (holder == Editing) {
            EXPECT_TRUE(SameSettings(now, editing_)) << "the terminal is not in the editing mode";
        } else {
            EXPECT_TRUE(SameSettings(now, found_)) << "the terminal is not in the shell's mode";
        }
        EXPECT_EQ(Shown(shell_.Screen()), transcript_.Rendered());
    }

    // The job stops itself in its handler of a stop, after writing its
    // mark; otherwise the library leaves the cursor below the entry first.
    void Stopped(const std::string& status, bool by_handler) {
        if (by_handler) {
            transcript_.Append(mark_ + JobLine(status, command_));
        } else {
            transcript_.Add(JobLine(status, command_));
        }
        transcript_.Add("$ ");
        WaitForState(job_, "T", "stopped");
        ShellWaits();
        stopped_ = true;
    }

    void StopWithCtrlZ() {
        Type("\x1a");
        Stopped("Stopped", handler_ && signal_.number == SIGTSTP);
    }

    // `fg`: the shell says the job's command, and the entry is drawn again at
    // the start of the row after it; after what a handler of the continue
    // wrote there, if it wrote.
    void BringBack() {
        Type("fg\r");
        transcript_.Append("fg");
        transcript_.Add(command_);
        transcript_.Add(handler_ && signal_.number == SIGCONT ? mark_ + "hello" : "hello");
        ASSERT_EQ(shell_.WaitForInput(), kLineReadMode);
        stopped_ = false;
    }

    void SendInTheForeground(const std::string& what) {
        kill(job_, signal_.number);
        if (Stops()) {
            Stopped(signal_.job_status, handler_);
            Check(what + ", stopped", AtThePrompt);
            BringBack();
            Check(what + ", brought back", Editing);
        } else if (handler_) {
            transcript_.Append(mark_ + "hello");
            ASSERT_EQ(shell_.WaitForInput(), kLineReadMode);
            Check(what, Editing);
        } else if (Ends()) {
            transcript_.Add(signal_.ended_in_foreground);
            transcript_.Add("$ ");
            WaitForState(job_, "Z?", "ended");
            ShellWaits();
            alive_ = false;
            Check(what, AtThePrompt);
        } else {
            ASSERT_EQ(shell_.WaitForInput(), kLineReadMode);
            Check(what, Editing);
        }
    }

    // The signal waits while the job is stopped; a continue, as `bg` sends
    // it, has the job meet it in the background, where its next read stops
    // it again. A stop that waits goes with the continue.
    void SendInTheBackground() {
        kill(job_, signal_.number);
        if (signal_.number != SIGCONT) kill(job_, SIGCONT);
        const bool ends = Ends() && !handler_;
        const bool writes = handler_ && signal_.number != SIGTSTP && signal_.number != SIGTTOU;
        if (writes) transcript_.Append(mark_);
        WaitForState(job_, ends ? "Z?" : "T", ends ? "ended" : "stopped again");
        Type(":\r");
        transcript_.Append(":");
        transcript_.Add(JobLine(ends ? signal_.job_status : "Stopped (tty input)", command_));
        transcript_.Add("$ ");
        ShellWaits();
        alive_ = !ends;
    }

    const Borrowed& signal_;
    const bool background_;
    const bool handler_;
    const std::string command_;
    const std::string mark_;
    PtySession shell_;
    Transcript transcript_;
    termios found_{};
    termios editing_{};
    pid_t job_ = -1;
    bool alive_ = true;
    bool stopped_ = false;
};

class BorrowedSignalsTest : public PtyTest {
protected:
    void SetUp() override {
        PtyTest::SetUp();
        // The cores of SIGQUIT are of no interest.
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
    }

    static void RunTable(bool background, bool handler) {
        const ShortCommand folder;
        for (const Borrowed& signal : kBorrowed) {
            // An emulator writes a line of its own on the terminal when a
            // signal that dumps a core ends its program.
            const bool emulated = !test_support::EmulatorWords().empty();
            if (emulated && signal.number == SIGQUIT && !handler) continue;
            SCOPED_TRACE(std::string("SIG") + signal.name);
            try {
                SignalRun(folder, signal, background, handler).Run();
            } catch (const std::exception& failure) {
                ADD_FAILURE() << failure.what();
            }
        }
    }
};

TEST_F(BorrowedSignalsTest, InTheForeground) { RunTable(false, false); }
TEST_F(BorrowedSignalsTest, InTheForegroundWithTheProgramsHandler) { RunTable(false, true); }
TEST_F(BorrowedSignalsTest, InTheBackground) { RunTable(true, false); }
TEST_F(BorrowedSignalsTest, InTheBackgroundWithTheProgramsHandler) { RunTable(true, true); }

}  // namespace
}  // namespace e2e
