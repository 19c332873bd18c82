// A piece of a test run in a child process whose standard input and output are
// a pseudo-terminal of its own, with the child in the terminal's foreground:
// what the child writes there comes back as it was written, and the test
// process's own terminal is never touched.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace test_support {

struct PtyRun {
    int exit_status = -1;  // as waitpid gives it
    std::string output;    // every byte the child wrote to the terminal
};

struct PtyShape {
    unsigned short rows = 25;
    unsigned short columns = 80;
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
