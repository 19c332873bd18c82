// A built program running in a real pseudo-terminal, its screen read through
// a real terminal emulator (libvterm). Waits have timeouts; a wait that times
// out throws, with the screen in the message, which fails the test.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "fd.h"
#include "process.h"
#include "screen.h"
#include "tests/support/pty_child.h"

struct VTerm;

namespace e2e {

// The child's terminal mode, as the line discipline holds it.
struct TerminalMode {
    bool canonical = true;  // input delivered a line at a time
    bool echo = true;
    bool signals = true;  // Ctrl+C, Ctrl+Z and Ctrl+\ raise their signals
    friend bool operator==(const TerminalMode&, const TerminalMode&) = default;
};
std::ostream& operator<<(std::ostream& out, const TerminalMode& mode);

// The terminal's own line mode; the key read's mode; and the mode in which the
// POSIX layer edits a line itself, keys one by one with the signal keys on.
inline constexpr TerminalMode kLineMode{.canonical = true, .echo = true, .signals = true};
inline constexpr TerminalMode kRawMode{.canonical = false, .echo = false, .signals = false};
inline constexpr TerminalMode kEditMode{.canonical = false, .echo = false, .signals = true};

// Windows programs run under Wine, whose console host reads the terminal for
// them: it takes the terminal out of line mode at a program's first console
// read and keeps it so, editing and echoing lines itself, and a program's read
// is seen only as that host's thread reading the terminal while every thread
// of the program and the host sleeps. The host never delivers a lone Esc,
// Ctrl+C or Ctrl+Z as a key (Ctrl+C ends the program): those keys, and what
// the POSIX layer does with the terminal's mode and signals, are covered by
// the unit tests' platform double and by the POSIX runs.
// The host's mode keeps the signal keys on: it is the mode of every read.
#if defined(E2E_TARGET_WINDOWS)
inline constexpr bool kConsoleHostReads = true;
inline constexpr TerminalMode kLineReadMode = kEditMode;
inline constexpr TerminalMode kKeyReadMode = kEditMode;
#else
inline constexpr bool kConsoleHostReads = false;
inline constexpr TerminalMode kLineReadMode = kEditMode;
inline constexpr TerminalMode kKeyReadMode = kRawMode;
#endif

struct VTermDeleter {
    void operator()(VTerm* vterm) const;
};

// A terminal emulator of its own, fed by hand: the screen that a stretch of
// output gives on a fresh terminal, at any byte of it.
class ScreenReplay {
public:
    explicit ScreenReplay(int rows = 25, int cols = 80);
    void Write(std::string_view bytes);
    ScreenSnapshot Screen() const;

private:
    std::unique_ptr<VTerm, VTermDeleter> vterm_;
};

// A program of the machine that runs the tests (/bin/sh), not of the build:
// started without the build's emulator.
struct HostProgram {};
inline constexpr HostProgram kHostProgram;

// A thread of the terminal's foreground group, and how often it has left the
// processor so far: the same count later means it has not woken meanwhile.
struct ThreadSeen {
    std::string thread;  // PID/task/TID
    unsigned long long switches = 0;
    friend bool operator==(const ThreadSeen&, const ThreadSeen&) = default;
};
struct ForegroundThreads {
    std::vector<ThreadSeen> readers;  // asleep in a read of the terminal
    bool all_asleep = true;
};

class PtySession {
public:
    // Starts the build's program `path` (absolute) with `args` on a new
    // pseudo-terminal of that size, in the tests' own environment (TERM=xterm,
    // a UTF-8 locale: test_environment.h), through the build's emulator when
    // it has one. Throws when no pseudo-terminal can be had.
    explicit PtySession(std::string path, std::vector<std::string> args = {}, int rows = 25,
                        int cols = 80);
    // Starts the host's program `path` (absolute) the same way, on 25 rows of 80.
    PtySession(HostProgram, std::string path, std::vector<std::string> args);
    // Kills the child's process group and reaps the child, unless it was reaped.
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Returns once a process of the terminal's foreground group sleeps in a
    // read of the terminal with every key typed so far taken and everything
    // it wrote before that read read here; gives the mode it reads in. Throws
    // on timeout or if the program closed the terminal first.
    TerminalMode WaitForInput(std::chrono::milliseconds timeout = kDefaultTimeout);
    TerminalMode Mode() const;
    // The terminal's whole mode, as `stty -a` shows it; also after the program ended.
    termios Settings() const;

    // Reads the terminal until the screen shows `text` on one of its rows, while
    // the program may still be running. An assertion, not a readiness signal.
    // Throws on timeout, or when the program closed the terminal first.
    void WaitForScreenText(std::string_view text,
                           std::chrono::milliseconds timeout = kDefaultTimeout);

    // Reads the terminal until `shown` holds for the screen, as
    // WaitForScreenText does for a text; `what` names it when it times out.
    void WaitForScreen(const std::function<bool(const ScreenSnapshot&)>& shown,
                       std::string_view what, std::chrono::milliseconds timeout = kDefaultTimeout);

    // Writes the bytes as typed keys: "\r" is Enter. Send one input item per WaitForInput.
    void Type(std::string_view bytes);

    // Reads the terminal until the program and everything it started have
    // closed it, then reaps the program. Throws on timeout.
    ExitStatus WaitForExit(std::chrono::milliseconds timeout = kDefaultTimeout);

    // Whether the terminal answers what the program asks of it (where its
    // cursor is, ...): on by default; off, as a terminal that never answers.
    void AnswerQueries(bool answer) { answers_queries_ = answer; }

    void Signal(int signal);
    // Gives the terminal a new size, as a person resizing its window does.
    void Resize(int rows, int cols);
    pid_t Pid() const { return pid_; }

    // The screen as it stands after the output read so far. Take it after
    // WaitForInput or WaitForExit, never mid-output.
    ScreenSnapshot Screen() const;
    // Every byte read from the terminal so far.
    const std::string& RawOutput() const { return output_; }
    // Lines the terminal pushed off its top into the scrollback so far.
    int LinesScrolledOff() const { return lines_scrolled_off_; }

private:
    void Start(std::vector<std::string> argv, int rows, int cols);
    bool ReadTerminal(int wait_ms);
    void ReadUntilQuiet(std::chrono::steady_clock::time_point deadline);
    void ReadWhatWasWritten();
    bool KeysLeftToRead() const;
    ForegroundThreads Foreground() const;
    bool IsReading(const ForegroundThreads& threads) const;
    bool IsWaitingForInput();
    [[noreturn]] void Fail(const std::string& what) const;
    void Answer(const char* bytes, std::size_t count);

    std::string path_;
    pid_t pid_ = -1;
    Fd master_;
    dev_t terminal_device_ = 0;
    std::string terminal_name_;  // the program's side, /dev/pts/N
    std::unique_ptr<VTerm, VTermDeleter> vterm_;
    std::string output_;
    int lines_scrolled_off_ = 0;
    bool answers_queries_ = true;
    bool closed_ = false;  // every descriptor of the terminal's other side is closed
    std::optional<ExitStatus> exit_status_;
};

// The numbers /proc/PID/syscall shows for a read and for a write: the
// kernel's own, which are not this build's SYS_read and SYS_write for a
// 32-bit or an emulated program.
long ReadCallNumber();
long WriteCallNumber();

// Whether two modes are the same in every flag, character and speed.
bool SameSettings(const termios& a, const termios& b);
// The mode a new pseudo-terminal starts with, as a session's does: the mode
// a program finds, read before any program can change it.
termios NewTerminalSettings();

// Base of tests that need a pseudo-terminal: without one it fails when the
// environment variable CI is set, and skips with the reason otherwise.
using test_support::PtyTest;
using test_support::PtyUnavailableReason;

// The outputs a program must survive: closed, and on a full disk.
inline constexpr Output refused_outputs[] = {Output::kClosed, Output::kDevFull};
std::string DescribeRefusal(const std::string& program, Output output);
// Exit code 0 and nothing on standard error.
void ExpectEndedCleanly(const RunResult& result);
// Runs the program once on each refused output and expects it to end cleanly.
void ExpectEndsCleanlyWhenOutputIsRefused(const std::string& program);

}  // namespace e2e
