// A piece of a test run in a child process whose standard input and output are
// a pseudo-terminal of its own, with the child in the terminal's foreground:
// what the child writes there comes back as it was written, and the test
// process's own terminal is never touched.
#pragma once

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

// Runs body in the child with output processing off, then ends the child with
// exit code 0 (the library's exit work done). Fails the test at once when no
// pseudo-terminal can be had in CI; elsewhere the run comes back empty.
PtyRun RunOnPty(const std::function<void()>& body, PtyShape shape = {});

}  // namespace test_support
