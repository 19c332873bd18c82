// Children of the tests on a pseudo-terminal of their own: the terminal is the
// child's controlling terminal and its standard input, output and error, with
// the child in the terminal's foreground, so what the child writes there comes
// back as it was written and the test process's own terminal is never touched.
// Every test that runs a child on a pseudo-terminal starts it here, and reaps
// its children, on a terminal or not, here.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace test_support {

struct PtyShape {
    unsigned short rows = 25;
    unsigned short columns = 80;
};

// A child forked onto a new pseudo-terminal. In the parent `master` is the
// terminal's other side, closed on exec so that no later child holds the
// terminal open; in the child pid is 0 and master -1.
struct PtyChild {
    pid_t pid = -1;  // -1 when no terminal or no process could be had (errno says why)
    int master = -1;
    termios found{};  // the terminal's mode, taken before the child could change it
};

// Forks a child onto a new pseudo-terminal of that shape. Nothing of this
// process's buffered output is left for the child to write out again.
PtyChild ForkOnPty(PtyShape shape = {});

// Why no pseudo-terminal can be opened here; "" when one can.
std::string PtyUnavailableReason();

// Base of tests that need a pseudo-terminal: without one it fails when the
// environment variable CI is set, and skips with the reason otherwise.
class PtyTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// Waits for `pid` until `deadline`; false if it is still running then.
bool ReapBefore(pid_t pid, std::chrono::steady_clock::time_point deadline, int& wait_status);
// SIGKILL, then waits: the child is gone when this returns.
void KillAndReap(pid_t pid);

struct PtyRun {
    int exit_status = -1;  // as waitpid gives it
    std::string output;    // every byte the child wrote to the terminal
};

// How the parent reads what the child writes: `takes` bytes at a time, and
// `before_reading` first, with the child running and nothing read yet; then
// `after_each_read`, which may act on the child as its output arrives.
struct PtyReader {
    std::size_t takes = 4096;
    std::function<void(pid_t child, int fd)> before_reading;
    std::function<void(pid_t child, const std::string& so_far)> after_each_read;
};

// What a child writes to `fd` (its pseudo-terminal or a pipe), read as
// `reader` says until end of file, or EIO once the child has gone and the
// terminal hung up.
std::string ReadUntilClosed(int fd, pid_t child = 0, const PtyReader& reader = {});

// Runs body in the child with output processing off, then ends the child with
// exit code 0 (the library's exit work done). Fails the test at once when no
// pseudo-terminal can be had in CI; elsewhere the run comes back empty.
PtyRun RunOnPty(const std::function<void()>& body, PtyShape shape = {},
                const PtyReader& reader = {});

}  // namespace test_support
