// Running a built program without a terminal: standard input and output on
// pipes, /dev/null, /dev/full or closed. Every wait has a timeout; a child
// still running then is killed and reaped, and the call throws.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/pty_child.h"

namespace e2e {

using namespace std::chrono_literals;

// Long enough for a sanitizer build on a loaded machine.
inline constexpr std::chrono::milliseconds kDefaultTimeout = 10s;

// Absolute path of a program of this build (all programs land in <build>/bin).
// Throws when it has not been built.
std::string ProgramPath(const std::string& name);

// How a child ended: exited with `code`, or killed by `signal` (code is then -1).
struct ExitStatus {
    int code = -1;
    int signal = 0;

    static ExitStatus Exited(int code) { return {code, 0}; }
    static ExitStatus Killed(int signal) { return {-1, signal}; }
    static ExitStatus FromWaitStatus(int wait_status);
    friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

// Milliseconds left until `deadline`, 0 once it has passed: a poll timeout.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline);

// Waits for `pid` until `deadline`; false if it is still running then.
bool ReapBefore(pid_t pid, std::chrono::steady_clock::time_point deadline, ExitStatus& status);
using test_support::KillAndReap;

enum class Input { kBytes, kDevNull, kClosed };
enum class Output { kPipe, kClosed, kDevFull };

struct RunOptions {
    std::vector<std::string> args;
    Input input = Input::kDevNull;
    std::string input_bytes;  // written to a pipe, then end of file; with Input::kBytes
    Output output = Output::kPipe;
    std::chrono::milliseconds timeout = kDefaultTimeout;
};

struct RunResult {
    ExitStatus status;
    std::string output;  // exact standard output bytes (with Output::kPipe)
    std::string errors;  // exact standard error bytes, always on a pipe
};

// Runs `path` to its end, in the tests' own environment (test_environment.h).
// Standard error always goes to a pipe, so a sanitizer report shows up in `errors`.
RunResult RunProgram(const std::string& path, const RunOptions& options = {});

}  // namespace e2e
