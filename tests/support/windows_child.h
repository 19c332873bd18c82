// Child processes for the tests of the Windows layer: the test program starts
// itself again to run one named case, on a console of its own (a pseudo
// console of 80 x 25), with standard input and output on pipes, or with
// output to a file. The child's case returns a report, which the parent gets
// back with everything the child wrote and how it ended. Every child has a
// time limit; one still running then is ended, and the run says so.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace windows_child {

// What a case runs in the child: its argument in, its report out.
using Case = std::string (*)(const std::string& argument);

// Registers a case under a name; use at namespace scope:
//   const bool registered = windows_child::Register("name", Function);
bool Register(const char* name, Case run);

enum class Where {
    kConsole,     // standard input and output on a new console; input typed into it
    kPipes,       // input written to a pipe, then its end; output read from a pipe
    kFile,        // output into a file, input from the null device
    kReaderGone,  // output into a pipe whose reading end is already closed
};

struct Run {
    bool finished = false;  // ended within its time limit
    unsigned long exit_code = 0;
    std::string output;  // what reached standard output (on a console: the terminal stream)
    std::string report;  // what the case returned
};

Run Start(const char* name, const std::string& argument, Where where,
          const std::string& input = "");

// In the child, on its console: the screen as the console holds it.
std::string ConsoleRow(int row);  // the characters of a row, trailing blanks cut
std::vector<console80::platform::WORD> ConsoleAttributes(int row, int column, int count);
std::string ConsoleCursor();  // "column,row"

}  // namespace windows_child
