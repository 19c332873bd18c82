// Standard input and standard output apart, in every pairing: each of them
// the program's own terminal, another terminal, a pipe, a file or /dev/null.
// For each, the program's bytes wherever they go, the screen of each
// terminal, and the mode of each terminal after the program has ended.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "pty_session.h"
#include "target_command.h"
#include "test_environment.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Where a standard stream goes.
enum class End { kOwnTerminal, kOtherTerminal, kPipe, kFile, kDevNull };
constexpr End kEnds[] = {End::kOwnTerminal, End::kOtherTerminal, End::kPipe, End::kFile,
                         End::kDevNull};

const char* NameOf(End end) {
    switch (end) {
        case End::kOwnTerminal: return "its own terminal";
        case End::kOtherTerminal: return "another terminal";
        case End::kPipe: return "a pipe";
        case End::kFile: return "a file";
        case End::kDevNull: return "/dev/null";
    }
    return "?";
}

bool IsTerminal(End end) { return end == End::kOwnTerminal || end == End::kOtherTerminal; }

std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A pseudo-terminal of 80 x 25 whose screen is read as the program writes.
struct Terminal {
    Fd master;
    Fd side;  // the program's side, kept open here until the program has it
    std::string name;
    std::string output;
    ScreenReplay screen;
    termios found{};

    Terminal() {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        int master_fd = -1;
        int side_fd = -1;
        char side_name[64];
        if (openpty(&master_fd, &side_fd, side_name, nullptr, &size) != 0) {
            throw std::system_error(errno, std::generic_category(), "openpty");
        }
        master.Reset(master_fd);
        side.Reset(side_fd);
        fcntl(master_fd, F_SETFD, FD_CLOEXEC);
        fcntl(side_fd, F_SETFD, FD_CLOEXEC);
        fcntl(master_fd, F_SETFL, O_NONBLOCK);
        name = side_name;
        tcgetattr(side_fd, &found);
    }

    termios Settings() const {
        termios mode{};
        tcgetattr(master.get(), &mode);
        return mode;
    }

    // Whatever the program wrote here so far, into the screen.
    bool Drain() {
        bool any = false;
        char buffer[4096];
        for (ssize_t got; (got = read(master.get(), buffer, sizeof buffer)) > 0;) {
            output.append(buffer, static_cast<std::size_t>(got));
            screen.Write({buffer, static_cast<std::size_t>(got)});
            any = true;
        }
        return any;
    }

    // Whether the program's side holds typed keys not read yet.
    bool KeysLeft() const {
        const Fd opened(open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (!opened.IsOpen()) return false;
        pollfd ready{opened.get(), POLLIN, 0};
        return poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
    }
};

// The three flags of a terminal's mode that a read changes.
TerminalMode ModeOf(const termios& mode) {
    return {.canonical = (mode.c_lflag & ICANON) != 0,
            .echo = (mode.c_lflag & ECHO) != 0,
            .signals = (mode.c_lflag & ISIG) != 0};
}

// What a run gave: its exit, and what each end holds.
struct Outcome {
    ExitStatus status;
    std::vector<TerminalMode> reading;      // the input terminal's mode at each read
    bool others_kept_while_reading = true;  // every other terminal's mode as found
    std::string own_screen;                 // the rendered screen of its own terminal
    std::string other_screen;               // and of the other one
    std::string bytes;                      // what went to the pipe or the file
    std::string errors;
    bool own_mode_kept = false;
    bool other_mode_kept = false;
};

// One run of a program with its standard input and output where `in` and
// `out` say; standard error on a pipe. Its own terminal is its controlling
// terminal, whose foreground it is in; the other terminal is no controlling
// terminal of its.
class PairedRun {
public:
    PairedRun(End in, End out, const std::string& program, const std::string& script)
        : in_(in), out_(out) {
        char folder[] = "/tmp/stream-pairings-XXXXXX";
        if (mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = folder;
        if (in == End::kFile) std::ofstream(InputFile(), std::ios::binary) << script;
        Start(program);
        if (in == End::kPipe) {
            Feed(script);
        }
    }
    ~PairedRun() {
        if (pid_ > 0) KillAndReap(pid_);
        unlink(InputFile().c_str());
        unlink(OutputFile().c_str());
        rmdir(folder_.c_str());
    }
    PairedRun(const PairedRun&) = delete;
    PairedRun& operator=(const PairedRun&) = delete;

    // Sends `signal` once the program waits for keys on its terminal of
    // standard input.
    void SignalWhenReading(int signal) {
        WaitForRead();
        kill(pid_, signal);
    }

    // Types `keys` on the terminal of standard input once the program waits
    // for them there.
    void Type(const std::string& keys) {
        WaitForRead();
        Terminal& terminal = in_ == End::kOwnTerminal ? own_ : other_;
        const Terminal& idle = in_ == End::kOwnTerminal ? other_ : own_;
        reading_.push_back(ModeOf(terminal.Settings()));
        others_kept_ = others_kept_ && SameSettings(idle.Settings(), idle.found);
        const ssize_t written = write(terminal.master.get(), keys.data(), keys.size());
        if (written != static_cast<ssize_t>(keys.size())) throw std::runtime_error("a key lost");
    }

    Outcome Finish() {
        const auto deadline = Clock::now() + kDefaultTimeout;
        ExitStatus status;
        while (!ReapBefore(pid_, Clock::now(), status)) {
            if (Clock::now() > deadline) throw std::runtime_error("the program never ended");
            DrainAll(5);
        }
        pid_ = -1;
        errors_write_.Close();
        output_write_.Close();
        DrainAll(0);
        Outcome outcome;
        outcome.status = status;
        outcome.reading = reading_;
        outcome.others_kept_while_reading = others_kept_;
        outcome.own_screen = RenderScreen(own_.screen.Screen());
        outcome.other_screen = RenderScreen(other_.screen.Screen());
        outcome.bytes = out_ == End::kFile ? ReadWhole(OutputFile()) : piped_;
        outcome.errors = errors_;
        outcome.own_mode_kept = SameSettings(own_.Settings(), own_.found);
        outcome.other_mode_kept = SameSettings(other_.Settings(), other_.found);
        return outcome;
    }

private:
    std::string InputFile() const { return folder_ + "/input"; }
    std::string OutputFile() const { return folder_ + "/output"; }

    int OpenEnd(End end, bool input) {
        switch (end) {
            case End::kOwnTerminal: return own_.side.get();
            case End::kOtherTerminal: return other_.side.get();
            case End::kPipe: {
                int ends[2];
                if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
                if (input) {
                    input_write_.Reset(ends[1]);
                    input_read_.Reset(ends[0]);
                    return ends[0];
                }
                output_read_.Reset(ends[0]);
                output_write_.Reset(ends[1]);
                return ends[1];
            }
            case End::kFile:
                return input ? (input_file_.Reset(open(InputFile().c_str(), O_RDONLY | O_CLOEXEC)),
                                input_file_.get())
                             : (output_file_.Reset(open(OutputFile().c_str(),
                                                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                                                        0600)),
                                output_file_.get());
            case End::kDevNull:
                return input ? (input_file_.Reset(open("/dev/null", O_RDONLY | O_CLOEXEC)),
                                input_file_.get())
                             : (output_file_.Reset(open("/dev/null", O_WRONLY | O_CLOEXEC)),
                                output_file_.get());
        }
        return -1;
    }

    void Start(const std::string& program) {
        const int input = OpenEnd(in_, true);
        const int output = OpenEnd(out_, false);
        int errors[2];
        if (pipe2(errors, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        errors_read_.Reset(errors[0]);
        errors_write_.Reset(errors[1]);
        fcntl(errors[0], F_SETFL, O_NONBLOCK);
        if (output_read_.IsOpen()) fcntl(output_read_.get(), F_SETFL, O_NONBLOCK);

        std::vector<std::string> command = test_support::TargetCommand(program);
        std::vector<char*> argv;
        for (std::string& word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = test_support::TestEnvironment();
        std::vector<char*> envp;
        for (std::string& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);
        const int own_side = own_.side.get();

        pid_ = fork();
        if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
        if (pid_ == 0) {
            setsid();
            ioctl(own_side, TIOCSCTTY, 0);
            dup2(input, STDIN_FILENO);
            dup2(output, STDOUT_FILENO);
            dup2(errors[1], STDERR_FILENO);
            signal(SIGPIPE, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        input_read_.Close();
        input_file_.Close();
        output_file_.Close();
    }

    void Feed(const std::string& script) {
        std::size_t done = 0;
        while (done < script.size()) {
            const ssize_t written =
                write(input_write_.get(), script.data() + done, script.size() - done);
            if (written <= 0) break;
            done += static_cast<std::size_t>(written);
        }
        input_write_.Close();
    }

    static void DrainFd(Fd& fd, std::string& bytes) {
        if (!fd.IsOpen()) return;
        char buffer[4096];
        for (ssize_t got; (got = read(fd.get(), buffer, sizeof buffer)) > 0;) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // Everything written so far, after waiting up to `wait_ms` for more.
    void DrainAll(int wait_ms) {
        std::vector<pollfd> fds = {{own_.master.get(), POLLIN, 0},
                                   {other_.master.get(), POLLIN, 0},
                                   {errors_read_.get(), POLLIN, 0}};
        if (output_read_.IsOpen()) fds.push_back({output_read_.get(), POLLIN, 0});
        poll(fds.data(), fds.size(), wait_ms);
        own_.Drain();
        other_.Drain();
        DrainFd(errors_read_, errors_);
        DrainFd(output_read_, piped_);
    }

    // Some thread of the program asleep in a read of its standard input.
    bool ReadsInput() const {
        const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
        DIR* folder = opendir(tasks.c_str());
        if (folder == nullptr) return false;
        bool reading = false;
        while (dirent* entry = readdir(folder)) {
            if (entry->d_name[0] == '.') continue;
            const std::string task = tasks + "/" + entry->d_name;
            const std::string stat = ReadWhole(task + "/stat");
            const std::size_t after_name = stat.rfind(')');
            const bool asleep = after_name != std::string::npos && after_name + 2 < stat.size() &&
                                stat[after_name + 2] == 'S';
            long number = -1;
            unsigned long first = 1;
            std::sscanf(ReadWhole(task + "/syscall").c_str(), "%ld %lx", &number, &first);
            reading = reading || (asleep && number == ReadCallNumber() && first == 0);
        }
        closedir(folder);
        return reading;
    }

    void WaitForRead() {
        const Terminal& terminal = in_ == End::kOwnTerminal ? own_ : other_;
        const auto deadline = Clock::now() + kDefaultTimeout;
        for (;;) {
            DrainAll(0);
            if (ReadsInput() && !terminal.KeysLeft()) {
                DrainAll(0);
                if (ReadsInput()) return;
            }
            if (Clock::now() > deadline) throw std::runtime_error("the program never read");
            DrainAll(2);
        }
    }

    const End in_;
    const End out_;
    std::string folder_;
    Terminal own_;
    Terminal other_;
    Fd input_read_, input_write_, input_file_;
    Fd output_read_, output_write_, output_file_;
    Fd errors_read_, errors_write_;
    std::string piped_;
    std::string errors_;
    std::vector<TerminalMode> reading_;
    bool others_kept_ = true;
    pid_t pid_ = -1;
};

// A row as the rendering shows it, and the cursor's line after the rows.
std::string Row(const std::string& text) { return text + "|\n"; }
std::string CursorAt(int row, int col) {
    return "cursor " + std::to_string(row) + "," + std::to_string(col) + "\n";
}
const std::string kBlankScreen = CursorAt(0, 0);

// What each read of a conversation is.
enum class Read { kLine, kKey };

// A program and its conversation: what is typed on a terminal, one entry per
// read, and the same as a script for a pipe or a file; and what a person
// sees of it. The layer echoes each line it takes from a pipe or a file, so
// that its screen is the one of a run typed on the same terminal, and its
// bytes hold the lines; typed on another terminal, a line shows there, as
// the terminal echoes it, and not among the program's own bytes.
struct Conversation {
    const char* what;
    std::string program;
    std::vector<std::string> typed;
    std::vector<Read> reads;
    std::string script;
    std::string typed_screen;   // typed on the terminal the program writes to
    std::string output_screen;  // the program's output alone, typed elsewhere
    std::string echo_screen;    // the terminal typed on, its output elsewhere
    std::string ended_screen;   // from /dev/null
    std::string echoed_bytes;   // from a pipe or a file
    std::string output_bytes;   // typed on a terminal
    std::string ended_bytes;    // from /dev/null
};

std::vector<Conversation> Conversations() {
    const std::string indent(20, ' ');
    const std::string cleared(2000, ' ');
    const std::string first = "Enter an integer 1: ";
    const std::string second = "Enter an integer 2: ";
    const std::string sum = "The sum of the two integers is: ";
    return {
        {"addtwo, 12 and -5",
         ProgramPath("addtwo"),
         {"12\r", "-5\r"},
         {Read::kLine, Read::kLine},
         "12\n-5\n",
         Row(indent + first + "12") + Row(indent + second + "-5") + Row("") +
             Row(indent + sum + "+7") + CursorAt(4, 0),
         Row(indent + first.substr(0, 19)) + Row(indent + second.substr(0, 19)) + Row("") +
             Row(indent + sum + "+7") + CursorAt(4, 0),
         Row("12") + Row("-5") + CursorAt(2, 0),
         Row(indent + first.substr(0, 19)) + Row(indent + second.substr(0, 19)) + Row("") +
             Row(indent + sum + "+0") + CursorAt(4, 0),
         cleared + first + "12\r\n\r\n" + second + "-5\r\n\r\n" + sum + "+7\r\n",
         cleared + first + "\r\n" + second + "\r\n" + sum + "+7\r\n",
         cleared + first + "\r\n" + second + "\r\n" + sum + "+0\r\n"},
        {"a key, then a line",
         E2E_KEYSTROKE_FIXTURE_PATH,
         {"k", "abc\r"},
         {Read::kKey, Read::kLine},
         "kabc\n",
         Row("key? 107") + Row("line? abc") + Row("abc") + CursorAt(3, 0),
         Row("key? 107") + Row("line? abc") + CursorAt(2, 0),
         Row("abc") + CursorAt(1, 0),
         Row("key? 0") + Row("line?") + CursorAt(2, 0),
         "key? 107\r\nline? abc\r\nabc\r\n",
         "key? 107\r\nline? abc\r\n",
         "key? 0\r\nline? \r\n"},
    };
}

Outcome Converse(End in, End out, const Conversation& c) {
    PairedRun run(in, out, c.program, c.script);
    if (IsTerminal(in)) {
        for (const std::string& entry : c.typed) run.Type(entry);
    }
    return run.Finish();
}

// What the terminal at `end` shows after the conversation with input at
// `in` and output at `out`.
std::string ExpectedScreen(End end, End in, End out, const Conversation& c) {
    if (in == End::kDevNull) return out == end ? c.ended_screen : kBlankScreen;
    if (in == end) return out == end ? c.typed_screen : c.echo_screen;
    if (out != end) return kBlankScreen;
    return IsTerminal(in) ? c.output_screen : c.typed_screen;
}

std::string ExpectedBytes(End in, End out, const Conversation& c) {
    if (out != End::kPipe && out != End::kFile) return "";
    if (in == End::kDevNull) return c.ended_bytes;
    return IsTerminal(in) ? c.output_bytes : c.echoed_bytes;
}

// A key read takes keys one by one without echo or signal keys; a line read
// on the terminal written to is edited by the layer, keys one by one with the
// signal keys on; one on another terminal is the terminal's own.
std::vector<TerminalMode> ExpectedReading(End in, End out, const Conversation& c) {
    std::vector<TerminalMode> modes;
    if (!IsTerminal(in)) return modes;
    for (const Read read : c.reads) {
        modes.push_back(read == Read::kKey ? kKeyReadMode : in == out ? kLineReadMode : kLineMode);
    }
    return modes;
}

class StreamPairingsTest : public PtyTest {};

TEST_F(StreamPairingsTest, EveryPairingOfInputAndOutput) {
    for (const Conversation& c : Conversations()) {
        for (const End in : kEnds) {
            for (const End out : kEnds) {
                SCOPED_TRACE(std::string(c.what) + ": input from " + NameOf(in) + ", output to " +
                             NameOf(out));
                try {
                    const Outcome o = Converse(in, out, c);
                    EXPECT_EQ(o.status, ExitStatus::Exited(0));
                    EXPECT_EQ(o.errors, "");
                    EXPECT_EQ(o.own_screen, ExpectedScreen(End::kOwnTerminal, in, out, c));
                    EXPECT_EQ(o.other_screen, ExpectedScreen(End::kOtherTerminal, in, out, c));
                    EXPECT_EQ(o.bytes, ExpectedBytes(in, out, c));
                    EXPECT_EQ(o.reading, ExpectedReading(in, out, c));
                    EXPECT_TRUE(o.others_kept_while_reading)
                        << "a terminal that was not read changed its mode";
                    EXPECT_TRUE(o.own_mode_kept) << "its own terminal's mode changed";
                    EXPECT_TRUE(o.other_mode_kept) << "the other terminal's mode changed";
                } catch (const std::exception& failure) {
                    ADD_FAILURE() << failure.what();
                }
            }
        }
    }
}

// A program ended by a signal while it reads a key, its input a terminal and
// its output anywhere: the terminal it read from has its mode back, and the
// other one never changed.
TEST_F(StreamPairingsTest, AnEndDuringAKeyReadPutsTheInputTerminalsModeBack) {
    for (const End in : {End::kOwnTerminal, End::kOtherTerminal}) {
        for (const End out : kEnds) {
            SCOPED_TRACE(std::string("input from ") + NameOf(in) + ", output to " + NameOf(out));
            try {
                PairedRun run(in, out, E2E_KEYSTROKE_FIXTURE_PATH, "");
                run.SignalWhenReading(SIGTERM);
                const Outcome o = run.Finish();
                EXPECT_EQ(o.status, ExitStatus::Killed(SIGTERM));
                EXPECT_TRUE(o.own_mode_kept) << "its own terminal's mode changed";
                EXPECT_TRUE(o.other_mode_kept) << "the other terminal's mode changed";
            } catch (const std::exception& failure) {
                ADD_FAILURE() << failure.what();
            }
        }
    }
}

}  // namespace
}  // namespace e2e
