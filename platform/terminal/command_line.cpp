// Only the command line lives here: the process's arguments joined into the
// one text that a console program is given. Where the arguments come from is
// the system's (arguments.cpp).

#include <console80/console.h>
#include "platform/terminal/internal.h"

namespace console80::platform {
namespace {

// Room for the longest command line the layer gives; a longer one is cut there.
char command_line[CONSOLE80_COMMAND_LINE_MAX + 1];

// Joins the arguments with blanks; an argument that holds a blank or a tab, or
// is empty, is put in double quotes so it reads as one.
void BuildCommandLine() {
    static char raw[sizeof command_line];
    const std::size_t length = terminal::ReadArguments(raw, sizeof raw);
    std::size_t out = 0;
    const std::size_t limit = sizeof command_line - 1;
    auto put = [&](char c) {
        if (out < limit) {
            command_line[out++] = c;
        }
    };
    std::size_t start = 0;
    while (start < length) {
        std::size_t end = start;
        bool needs_quotes = false;
        while (end < length && raw[end] != '\0') {
            needs_quotes = needs_quotes || raw[end] == ' ' || raw[end] == '\t';
            ++end;
        }
        needs_quotes = needs_quotes || end == start;
        if (start > 0) {
            put(' ');
        }
        if (needs_quotes) {
            put('"');
        }
        for (std::size_t i = start; i < end; ++i) {
            put(raw[i]);
        }
        if (needs_quotes) {
            put('"');
        }
        start = end + 1;
    }
    command_line[out] = '\0';
}

}  // namespace

const char* GetCommandLineA() {
    static bool built = false;
    if (!built) {
        BuildCommandLine();
        built = true;
    }
    return command_line;
}

}  // namespace console80::platform
