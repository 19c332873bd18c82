// The POSIX terminal layer's input: what each read delivers, what it echoes, and
// what stays pending, with standard input on a pipe, closed, or a
// pseudo-terminal. Each case runs in a child process, so every case starts from
// the layer's initial state.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <console80/console.h>
#include "platform/platform.h"
#include "tests/posix/write_calls.h"
#include "tests/support/piped_input_cases.h"
#include "tests/support/pty_child.h"

namespace {

using namespace piped_input;
using test_support::ForkOnPty;
using test_support::PtyChild;

enum class Stdin { kPipe, kClosed, kTerminal };

struct ChildRun {
    std::vector<std::string> deliveries;
    std::string output;  // everything the child wrote to standard output
    bool exited_with_zero = false;
};

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
}

constexpr char delivery_tag = 'D';
constexpr char ready_tag = 'R';

void Report(int fd, char tag, std::string_view bytes) {
    const auto length = static_cast<std::uint32_t>(bytes.size());
    WriteAll(fd, std::string_view(&tag, 1));
    WriteAll(fd, std::string_view(reinterpret_cast<const char*>(&length), sizeof length));
    WriteAll(fd, bytes);
}

[[noreturn]] void RunSteps(const std::vector<Step>& steps, int report_fd) {
    for (const Step& step : steps) {
        std::string delivery;
        if (step.kind == Step::kCall) {
            step.call(report_fd);
        } else if (TakeStep(step, delivery)) {
            Report(report_fd, delivery_tag, delivery);
        } else if (step.kind == Step::kReady) {
            Report(report_fd, ready_tag, std::to_string(::getpid()));
        }
    }
    console80::platform::ExitProcess(0);
}

// Takes the complete reports off the front of bytes.
struct Reports {
    std::vector<std::string> deliveries;
    int ready_count = 0;
    pid_t ready_pid = 0;  // who reported the last point of readiness

    void Take(std::string& bytes) {
        constexpr std::size_t head = 1 + sizeof(std::uint32_t);
        while (bytes.size() >= head) {
            std::uint32_t length = 0;
            std::memcpy(&length, bytes.data() + 1, sizeof length);
            if (bytes.size() < head + length) return;
            if (bytes[0] == ready_tag) {
                ++ready_count;
                ready_pid = std::stoi(bytes.substr(head, length));
            } else {
                deliveries.push_back(bytes.substr(head, length));
            }
            bytes.erase(0, head + length);
        }
    }
};

// Reads the child's output and its reports to their ends (EOF, or EIO once a
// pty's child is gone), calling on_ready with the reporter at each point where
// it is ready.
Reports ReadBoth(int output_fd, std::string& output, int report_fd,
                 const std::function<void(pid_t)>& on_ready) {
    Reports reports;
    std::string report_bytes;
    pollfd fds[2] = {{output_fd, POLLIN, 0}, {report_fd, POLLIN, 0}};
    std::string* sinks[2] = {&output, &report_bytes};
    int open_count = 2;
    while (open_count > 0) {
        if (::poll(fds, 2, 10000) <= 0) {
            ADD_FAILURE() << "the child neither ends nor writes";
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char chunk[4096];
            const ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                sinks[i]->append(chunk, static_cast<std::size_t>(got));
            } else if (!(got < 0 && errno == EINTR)) {
                fds[i].fd = -1;
                --open_count;
            }
        }
        const int ready_before = reports.ready_count;
        reports.Take(report_bytes);
        for (int i = ready_before; i < reports.ready_count; ++i) on_ready(reports.ready_pid);
    }
    return reports;
}

// A child that has not ended a few seconds after its terminal or pipes went
// quiet is killed, with the job it started, so that a failing case ends; -1
// then, and the wait status otherwise.
int ReapedStatus(pid_t child, pid_t job = 0) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    if (test_support::ReapBefore(child, deadline, status)) return status;
    ADD_FAILURE() << "the child did not end";
    if (job > 0) ::kill(job, SIGKILL);
    test_support::KillAndReap(child);
    return -1;
}

bool ReapedWithZero(pid_t child, pid_t job = 0) {
    const int status = ReapedStatus(child, job);
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ChildRun RunWithPipedInput(Stdin source, const std::string& input, const std::vector<Step>& steps) {
    int in[2], out[2], report[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(report) != 0) {
        ADD_FAILURE() << "no pipes";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        if (source == Stdin::kClosed) ::close(STDIN_FILENO);
        for (const int fd : {in[0], in[1], out[0], out[1], report[0]}) ::close(fd);
        RunSteps(steps, report[1]);
    }
    for (const int fd : {in[0], out[1], report[1]}) ::close(fd);
    std::thread typist([&] {
        WriteAll(in[1], input);
        ::close(in[1]);
    });
    ChildRun run;
    run.deliveries = ReadBoth(out[0], run.output, report[0], [](pid_t) {}).deliveries;
    typist.join();
    run.exited_with_zero = ReapedWithZero(child);
    ::close(out[0]);
    ::close(report[0]);
    return run;
}

// The first burst of keys is typed before the child runs its steps, and the
// terminal takes it in its line mode first (a poll of the terminal has it take
// in what was typed at once): it is echoed, and kept for the child as keys
// typed ahead. Each further burst is typed when the child is ready for it.
ChildRun RunOnTerminal(const std::vector<std::string>& bursts, const std::vector<Step>& steps) {
    int report[2];
    int go[2];
    if (::pipe(report) != 0) return {};
    if (::pipe(go) != 0) {
        ::close(report[0]);
        ::close(report[1]);
        return {};
    }
    const PtyChild terminal = ForkOnPty();
    const pid_t child = terminal.pid;
    const int master = terminal.master;
    if (child < 0) {
        for (const int fd : {report[0], report[1], go[0], go[1]}) ::close(fd);
        return {};
    }
    if (child == 0) {
        ::close(report[0]);
        ::close(go[1]);
        char byte = 0;
        while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(go[0]);
        pollfd typed{STDIN_FILENO, POLLIN, 0};
        ::poll(&typed, 1, 0);
        RunSteps(steps, report[1]);
    }
    ::close(report[1]);
    ::close(go[0]);
    std::size_t next_burst = 0;
    auto type_next = [&](pid_t) {
        if (next_burst < bursts.size()) WriteAll(master, bursts[next_burst++]);
    };
    type_next(0);
    WriteAll(go[1], "g");
    ::close(go[1]);
    ChildRun run;
    run.deliveries = ReadBoth(master, run.output, report[0], type_next).deliveries;
    run.exited_with_zero = ReapedWithZero(child);
    ::close(master);
    ::close(report[0]);
    return run;
}

class PosixTerminalInputTest : public test_support::PtyTest {};

// Each case's script on a pipe: what every read delivers and what is echoed.
void ExpectPipedRuns(const std::vector<LineCase>& cases) {
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildRun run = RunWithPipedInput(Stdin::kPipe, c.input, c.steps);
        EXPECT_TRUE(run.exited_with_zero);
        EXPECT_EQ(run.deliveries, c.deliveries);
        EXPECT_EQ(run.output, c.echo);
    }
}

TEST(PosixInputTest, PipedLinesAreDeliveredLikeTypedOnesAndEchoed) { ExpectPipedRuns(LineCases()); }

TEST(PosixInputTest, NoLengthOfPipedInputOverrunsABuffer) {
    // 100000 bytes without a line break, read 128 at a time as WaitForEnter does.
    const std::string input = Repeat('7', 100000);
    std::vector<Step> steps(1000, Read(130));
    const ChildRun run = RunWithPipedInput(Stdin::kPipe, input, steps);
    ASSERT_TRUE(run.exited_with_zero);
    std::string delivered;
    for (const std::string& part : run.deliveries) delivered += part;
    std::string expected;
    for (std::size_t at = 0; at < input.size(); at += 4095) {
        expected += input.substr(at, 4095) + "\r\n";
    }
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(run.deliveries.back(), "") << "and then the end of input";
}

TEST(PosixInputTest, PipedKeysAreReadOneAtATime) { ExpectPipedRuns(KeyCases()); }

TEST(PosixInputTest, AtTheEndOfInputTheLibraryNeitherWaitsNorSpins) {
    const LineCase end = EndOfInputCase();
    ExpectPipedRuns({end});
    SCOPED_TRACE("closed");
    const ChildRun run = RunWithPipedInput(Stdin::kClosed, "", end.steps);
    EXPECT_TRUE(run.exited_with_zero);
    EXPECT_EQ(run.deliveries, end.deliveries);
    EXPECT_EQ(run.output, end.echo);
}

TEST(PosixInputTest, WaitForEnterReadsPastLinesWithTextInAScript) {
    ExpectPipedRuns({WaitForEnterCase()});
}

// A timer of the program's own that interrupts every wait of the library's,
// with SA_RESTART as most programs set it.
void CountTick(int) {}
void StartTenMillisecondTimer(int) {
    struct sigaction tick {};
    tick.sa_handler = CountTick;
    sigemptyset(&tick.sa_mask);
    tick.sa_flags = SA_RESTART;
    ::sigaction(SIGALRM, &tick, nullptr);
    itimerval every{};
    every.it_interval.tv_usec = 10000;
    every.it_value.tv_usec = 10000;
    ::setitimer(ITIMER_REAL, &every, nullptr);
}

struct TerminalCase {
    const char* what;
    std::vector<std::string> bursts;
    std::vector<Step> steps;
    std::vector<std::string> deliveries;
};

TEST_F(PosixTerminalInputTest, LinesAndKeysAreDeliveredByTheSameRules) {
    const TerminalCase cases[] = {
        {"cut at the count, the rest at once",
         {"hello world\n"},
         {Read(5), Read(5), Read(5)},
         {"hello", " worl", "d\r\n"}},
        {"edited with Backspace",
         {"12\x7f"
          "3\n"},
         {Read(82)},
         {"13\r\n"}},
        {"Ctrl+D after some characters ends the line", {"abc\x04"}, {Read(82)}, {"abc\r\n"}},
        {"Ctrl+D on an empty line is the end of input",
         {"\x04"
          "after\n"},
         {Read(82), Read(82)},
         {"", "after\r\n"}},
        {"a flush discards the pending rest and what was typed ahead",
         {"first\nsecond\n", "third\n"},
         {Read(3), Flush(), Ready(), Read(82)},
         {"fir", "third\r\n"}},
        {"keys in mode 0: Enter is 13, Ctrl+C is 3",
         {"", "a\r\x03"},
         {Mode(0), Ready(), Read(1), Read(1), Read(1)},
         {"a", "\r", "\x03"}},
        {"keys typed ahead in line mode are kept", {"ab"}, {Mode(0), Read(1), Read(1)}, {"a", "b"}},
        {"arrow keys yield nothing",
         {"", "\x1b[A\x1bOB\x1b[1;5Cb"},
         {Mode(0), Ready(), Read(1)},
         {"b"}},
        {"Esc alone, after a pause", {"", "\x1b"}, {Mode(0), Ready(), Read(1)}, {"\x1b"}},
        {"Esc alone, under a 10 ms timer of the program's",
         {"", "\x1b"},
         {Call(StartTenMillisecondTimer), Mode(0), Ready(), Read(1)},
         {"\x1b"}},
        {"the pending rest before a key", {"xyz\n"}, {Read(2), Mode(0), Read(1)}, {"xy", "z"}},
        {"ReadKeystroke, then a line again",
         {"", "k", "line\n"},
         {Ready(), Keystroke(), Ready(), Read(82)},
         {"k", "line\r\n"}},
    };
    for (const TerminalCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildRun run = RunOnTerminal(c.bursts, c.steps);
        EXPECT_TRUE(run.exited_with_zero);
        EXPECT_EQ(run.deliveries, c.deliveries);
    }
}

// Typed before the read, the line was echoed by the terminal as it was typed;
// the read draws it again as its entry, and Ctrl+D at its end ends it.
TEST_F(PosixTerminalInputTest, ALineEndedByCtrlDStillMovesTheCursorToTheNextRow) {
    const ChildRun run = RunOnTerminal({"abc\x04"}, {Read(82)});
    EXPECT_EQ(run.deliveries, (std::vector<std::string>{"abc\r\n"}));
    EXPECT_EQ(run.output,
              "abc"
              "abc"
              "\r\n")
        << "the terminal's echo, the entry, then the line break";
}

TEST_F(PosixTerminalInputTest, KeysInModeZeroAreNotEchoed) {
    const ChildRun run = RunOnTerminal({"", "a"}, {Mode(0), Ready(), Read(1), Mode(7)});
    EXPECT_EQ(run.deliveries, (std::vector<std::string>{"a"}));
    EXPECT_EQ(run.output, "");
}

// ------------------------------------------------------- Stop and continue

termios ModeOf(int master) {
    termios mode{};
    ::tcgetattr(master, &mode);
    return mode;
}

bool IsCanonical(const termios& mode) { return (mode.c_lflag & ICANON) != 0; }

bool IsStopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t name_end = text.rfind(')');
    return name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] == 'T';
}

template <typename Condition>
bool Within(std::chrono::milliseconds limit, Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs the steps as a job of its own in the terminal's foreground, as a shell
// with job control runs it: a stop then really stops it.
[[noreturn]] void RunAsForegroundJob(const std::vector<Step>& steps, int report_fd) {
    int go[2];
    if (::pipe(go) != 0) ::_exit(2);
    const pid_t job = ::fork();
    if (job == 0) {
        ::setpgid(0, 0);
        char byte = 0;
        ::close(go[1]);
        while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
        }
        RunSteps(steps, report_fd);
    }
    ::setpgid(job, job);
    ::tcsetpgrp(STDIN_FILENO, job);
    WriteAll(go[1], "g");
    int status = 0;
    while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
}

// A child on a terminal of its own that runs the steps, alone or as a
// foreground job; the parent gets the terminal and the read end of the reports.
struct StepsOnTerminal {
    PtyChild terminal;
    int report = -1;
};

StepsOnTerminal StartOnTerminal(const std::vector<Step>& steps, bool as_job) {
    int report[2];
    if (::pipe(report) != 0) return {};
    const PtyChild terminal = ForkOnPty();
    if (terminal.pid == 0) {
        ::close(report[0]);
        if (as_job) RunAsForegroundJob(steps, report[1]);
        RunSteps(steps, report[1]);
    }
    ::close(report[1]);
    return {terminal, report[0]};
}

TEST_F(PosixTerminalInputTest, AStopPutsTheModeBackAndAContinueSetsModeZeroAgain) {
    const StepsOnTerminal started =
        StartOnTerminal({Attribute(0x1E), Mode(0), Ready(), Read(1), Mode(7), Text("after")}, true);
    ASSERT_GT(started.terminal.pid, 0);
    const pid_t child = started.terminal.pid;
    const int master = started.terminal.master;
    const termios& line_mode = started.terminal.found;
    bool raw_while_reading = false;
    bool stopped = false;
    bool line_mode_while_stopped = false;
    bool raw_again = false;
    auto stop_and_continue = [&](pid_t job) {
        raw_while_reading = !IsCanonical(ModeOf(master));
        ::kill(job, SIGTSTP);
        stopped = Within(std::chrono::seconds(5), [&] { return IsStopped(job); });
        const termios while_stopped = ModeOf(master);
        line_mode_while_stopped = while_stopped.c_lflag == line_mode.c_lflag &&
                                  while_stopped.c_iflag == line_mode.c_iflag;
        ::kill(job, SIGCONT);
        raw_again = Within(std::chrono::seconds(5), [&] { return !IsCanonical(ModeOf(master)); });
        WriteAll(master, "a");
    };
    std::string output;
    const Reports reports = ReadBoth(master, output, started.report, stop_and_continue);
    EXPECT_TRUE(ReapedWithZero(child, reports.ready_pid));
    ::close(master);
    ::close(started.report);
    EXPECT_TRUE(raw_while_reading);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(line_mode_while_stopped) << "the mode found at the start, while stopped";
    EXPECT_TRUE(raw_again) << "mode 0 again after the continue";
    EXPECT_EQ(reports.deliveries, (std::vector<std::string>{"a"}));
    // The shell may have changed the colours while the program was stopped.
    const std::string yellow_on_blue = "\x1b[0;93;44m";
    EXPECT_EQ(output, yellow_on_blue + yellow_on_blue + "after")
        << "the attribute again before the next output";
}

// A continue that arrives just as a key read puts line mode back must not turn
// the key mode on again behind the program's back.
TEST_F(PosixTerminalInputTest, AContinueDuringTheWayBackLeavesLineMode) {
    constexpr int key_count = 500;
    const PtyChild terminal = ForkOnPty();
    ASSERT_GE(terminal.pid, 0);
    const pid_t child = terminal.pid;
    const int master = terminal.master;
    const termios& line_mode = terminal.found;
    if (child == 0) {
        int raw_after_return = 0;
        for (int i = 0; i < key_count; ++i) {
            ReadKeystroke();
            termios mode{};
            ::tcgetattr(STDIN_FILENO, &mode);
            if (!IsCanonical(mode)) ++raw_after_return;
        }
        ::_exit(raw_after_return == 0 ? 0 : 1);
    }
    std::atomic<bool> typing{true};
    // Often enough to hit the way back many times, seldom enough that the
    // handler does not take all of the child's time.
    std::thread continues([&] {
        while (typing) {
            ::kill(child, SIGCONT);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    std::thread drain([&] {
        char chunk[4096];
        while (::read(master, chunk, sizeof chunk) > 0) {
        }
    });
    WriteAll(master, std::string(key_count, 'x'));
    const bool clean = ReapedWithZero(child);
    typing = false;
    continues.join();
    const termios after = ModeOf(master);
    ::close(master);
    drain.join();
    EXPECT_TRUE(clean) << "line mode after every key read";
    EXPECT_EQ(after.c_lflag, line_mode.c_lflag);
    EXPECT_EQ(after.c_iflag, line_mode.c_iflag);
}

// ------------------------------------------------------------ The program's signals

void ProgramHandler(int) {}
void ProgramInfoHandler(int, siginfo_t*, void*) {}

// Signals whose dispositions a program may have set before the library's
// first call; the ones a key read borrows, and others.
constexpr int program_signals[] = {SIGTERM, SIGHUP,  SIGINT,   SIGQUIT, SIGTSTP,
                                   SIGCONT, SIGPIPE, SIGWINCH, SIGUSR1};
struct sigaction program_dispositions[sizeof program_signals / sizeof program_signals[0]];

void SetDisposition(int signal_number, void (*handler)(int), int flags, int masked = 0) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    if (masked != 0) sigaddset(&action.sa_mask, masked);
    action.sa_flags = flags;
    ::sigaction(signal_number, &action, nullptr);
}

// Handlers of both kinds, with and without flags and masks; ignored signals;
// signals at their default.
void SetProgramDispositions(int) {
    SetDisposition(SIGINT, ProgramHandler, SA_RESTART, SIGUSR2);
    struct sigaction with_info {};
    with_info.sa_sigaction = ProgramInfoHandler;
    sigemptyset(&with_info.sa_mask);
    with_info.sa_flags = SA_SIGINFO | SA_NODEFER;
    ::sigaction(SIGTERM, &with_info, nullptr);
    SetDisposition(SIGCONT, ProgramHandler, SA_RESETHAND);
    SetDisposition(SIGHUP, SIG_IGN, 0);
    SetDisposition(SIGTSTP, SIG_IGN, 0);
    SetDisposition(SIGQUIT, SIG_DFL, 0);
    SetDisposition(SIGPIPE, SIG_DFL, 0);
    SetDisposition(SIGUSR1, ProgramHandler, 0);
    for (std::size_t i = 0; i < std::size(program_signals); ++i) {
        ::sigaction(program_signals[i], nullptr, &program_dispositions[i]);
    }
}

bool SameDisposition(const struct sigaction& a, const struct sigaction& b) {
    if (a.sa_handler != b.sa_handler || a.sa_flags != b.sa_flags) return false;
    for (int other = 1; other < NSIG; ++other) {
        if (sigismember(&a.sa_mask, other) != sigismember(&b.sa_mask, other)) return false;
    }
    return true;
}

// Exit code 3 and up: the first signal whose disposition changed.
void ExpectProgramDispositions(int) {
    for (std::size_t i = 0; i < std::size(program_signals); ++i) {
        struct sigaction now {};
        ::sigaction(program_signals[i], nullptr, &now);
        if (!SameDisposition(now, program_dispositions[i])) ::_exit(3 + static_cast<int>(i));
    }
}

TEST_F(PosixTerminalInputTest, EveryDispositionIsTheProgramsAfterOutputAndAKeyRead) {
    const std::vector<Step> steps = {
        Call(SetProgramDispositions),   Text("x"), Attribute(0x1E), Ready(), Keystroke(), Text("y"),
        Call(ExpectProgramDispositions)};
    const ChildRun on_terminal = RunOnTerminal({"", "k"}, steps);
    EXPECT_TRUE(on_terminal.exited_with_zero) << "on a terminal";
    EXPECT_EQ(on_terminal.deliveries, (std::vector<std::string>{"k"}));
    const ChildRun piped = RunWithPipedInput(Stdin::kPipe, "k", steps);
    EXPECT_TRUE(piped.exited_with_zero) << "piped";
    EXPECT_EQ(piped.deliveries, (std::vector<std::string>{"k"}));
}

int handler_report_fd = -1;
char handler_pid[16];

// Reports the terminal's mode as the program's handler finds it.
void ReportModeOnSignal(int) {
    termios mode{};
    ::tcgetattr(STDIN_FILENO, &mode);
    Report(handler_report_fd, delivery_tag, IsCanonical(mode) ? "canonical" : "raw");
    Report(handler_report_fd, ready_tag, handler_pid);
}

void InstallReportingHandler(int report_fd) {
    handler_report_fd = report_fd;
    const std::string pid = std::to_string(::getpid());
    std::memcpy(handler_pid, pid.c_str(), pid.size() + 1);
    SetDisposition(SIGTERM, ReportModeOnSignal, 0);
}

// SIGTERM during a key read, with a handler of the program's: the handler finds
// the terminal's mode as it was, and after it the key read goes on in key mode.
TEST_F(PosixTerminalInputTest, AProgramsHandlerFindsTheModeBackAndTheKeyReadGoesOn) {
    const StepsOnTerminal started =
        StartOnTerminal({Call(InstallReportingHandler), Ready(), Keystroke(), Text("done")}, false);
    ASSERT_GT(started.terminal.pid, 0);
    const PtyChild& terminal = started.terminal;
    int readiness = 0;
    bool raw_before = false;
    bool raw_again = false;
    const auto is_raw = [&] { return !IsCanonical(ModeOf(terminal.master)); };
    const auto signal_then_type = [&](pid_t) {
        if (++readiness == 1) {
            raw_before = Within(std::chrono::seconds(5), is_raw);
            ::kill(terminal.pid, SIGTERM);
            return;
        }
        raw_again = Within(std::chrono::seconds(5), is_raw);
        WriteAll(terminal.master, "a");
    };
    std::string output;
    const Reports reports = ReadBoth(terminal.master, output, started.report, signal_then_type);
    EXPECT_TRUE(ReapedWithZero(terminal.pid)) << "the program's handler, not the default";
    ::close(terminal.master);
    ::close(started.report);
    EXPECT_EQ(reports.deliveries, (std::vector<std::string>{"canonical", "a"}));
    EXPECT_TRUE(raw_before) << "the signal came during the key read";
    EXPECT_TRUE(raw_again) << "key mode again after the handler";
    EXPECT_EQ(output, "done") << "the key was not echoed";
}

void InstallOneShotReportingHandler(int report_fd) {
    InstallReportingHandler(report_fd);
    SetDisposition(SIGTERM, ReportModeOnSignal, SA_RESETHAND);
}

// Waits for signals for good: only one whose action ends the process ends it.
void AwaitSignals(int) {
    for (;;) ::pause();
}

// A one-shot handler that SIGTERM during a key read runs is gone afterwards: a
// second SIGTERM, during the same read or after it, meets the default action
// and ends the process, which leaves the terminal's mode as it found it.
TEST_F(PosixTerminalInputTest, AOneShotHandlerRunDuringAKeyReadIsGoneAfterwards) {
    for (const bool second_during_the_read : {true, false}) {
        SCOPED_TRACE(second_during_the_read ? "second signal during the read" : "after it");
        const StepsOnTerminal started =
            StartOnTerminal({Call(InstallOneShotReportingHandler), Ready(), Keystroke(), Ready(),
                             Call(AwaitSignals)},
                            false);
        ASSERT_GT(started.terminal.pid, 0);
        const PtyChild& terminal = started.terminal;
        const auto is_raw = [&] { return !IsCanonical(ModeOf(terminal.master)); };
        int readiness = 0;
        bool raw_at_each_signal = true;
        // Readiness: at the key read; in the handler; after the read.
        const auto act = [&](pid_t) {
            ++readiness;
            if (readiness == 1 || (readiness == 2 && second_during_the_read)) {
                raw_at_each_signal = Within(std::chrono::seconds(5), is_raw) && raw_at_each_signal;
                ::kill(terminal.pid, SIGTERM);
            } else if (readiness == 2) {
                WriteAll(terminal.master, "a");
            } else if (readiness == 3 && !second_during_the_read) {
                ::kill(terminal.pid, SIGTERM);
            } else {
                ::kill(terminal.pid, SIGKILL);  // the handler ran again
            }
        };
        std::string output;
        const Reports reports = ReadBoth(terminal.master, output, started.report, act);
        const int status = ReapedStatus(terminal.pid);
        const termios after = ModeOf(terminal.master);
        ::close(terminal.master);
        ::close(started.report);
        EXPECT_TRUE(raw_at_each_signal) << "each signal during the read came in key mode";
        EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
            << "ended by the second SIGTERM; status " << std::hex << status;
        const std::vector<std::string> delivered = second_during_the_read
                                                       ? std::vector<std::string>{"canonical"}
                                                       : std::vector<std::string>{"canonical", "a"};
        EXPECT_EQ(reports.deliveries, delivered);
        EXPECT_TRUE(IsCanonical(after));
        EXPECT_EQ(after.c_lflag, terminal.found.c_lflag);
    }
}

// ------------------------------------------------- Gathered output before a read

// With the whole script waiting on a pipe no read waits, so output to a pipe
// is not sent out before one; a read that must wait sends it out first, so
// that the prompt is there while nobody has answered yet.
TEST(PosixInputTest, PipedOutputGoesOutBeforeAReadOnlyWhenTheReadWaits) {
    if (WriteCalls() < 0) GTEST_SKIP() << "no count of write calls in /proc/self/io";
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    WriteAll(in[1], "1\n2\n");
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        for (const int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
        static char line[129];
        const long before = WriteCalls();
        PutText("first? ");
        ReadString(line, 128);
        PutText("second? ");
        ReadString(line, 128);
        if (WriteCalls() != before) ::_exit(3);
        PutText("third? ");
        ReadString(line, 128);  // waits: the script has no third line yet
        PutText(line);
        console80::platform::ExitProcess(0);
    }
    ::close(in[0]);
    ::close(out[1]);
    std::string output;
    char chunk[256];
    while (output.find("third? ") == std::string::npos) {
        const ssize_t got = ::read(out[0], chunk, sizeof chunk);
        if (got <= 0) break;
        output.append(chunk, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(output, "first? 1\r\nsecond? 2\r\nthird? ") << "all of it before the answer";
    WriteAll(in[1], "3\n");
    ::close(in[1]);
    ssize_t got = 0;
    while ((got = ::read(out[0], chunk, sizeof chunk)) > 0)
        output.append(chunk, static_cast<std::size_t>(got));
    ::close(out[0]);
    EXPECT_TRUE(ReapedWithZero(child)) << "no write before the reads that did not wait";
    EXPECT_EQ(output, "first? 1\r\nsecond? 2\r\nthird? 3\r\n3");
}

}  // namespace
