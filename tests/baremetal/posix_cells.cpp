// Runs one of the build's programs on an 80 x 25 pseudo-terminal as
// posix_screens does (one item per read, its keys parted by the byte 0x1F),
// and prints each screen cell by cell, for the bare machine's tests to compare
// with VGA text memory:
//   posix_cells PROGRAM [ITEM...]
// A line "=== read N" or "=== end" comes before each screen; the screen is one
// line of JSON: {"cursor":[ROW,COLUMN],"cells":[[TEXT,FG,BG,LOOK],...]}, the
// cells in reading order, colours as console colour numbers (-1 the
// terminal's own, -2 any other), LOOK 1 reverse + 2 underline + 4 bold. Last
// "=== exit CODE".
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"
#include "pty_session.h"
#include "screen.h"

namespace {

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void PrintCells(const e2e::ScreenSnapshot& screen) {
    std::cout << "{\"cursor\":[" << screen.cursor.row << "," << screen.cursor.col
              << "],\"cells\":[";
    const char* separator = "";
    for (const auto& row : screen.cells) {
        for (const auto& cell : row) {
            const int look =
                (cell.reverse ? 1 : 0) | (cell.underline ? 2 : 0) | (cell.bold ? 4 : 0);
            std::cout << separator << "[" << Quoted(cell.text) << "," << cell.fg << "," << cell.bg
                      << "," << look << "]";
            separator = ",";
        }
    }
    std::cout << "]}\n";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    if (argc < 2) {
        std::cerr << "usage: posix_cells PROGRAM [ITEM...]\n";
        return 2;
    }
    e2e::PtySession session(e2e::ProgramPath(argv[1]));
    for (int read = 2; read < argc; ++read) {
        session.WaitForInput();
        std::cout << "=== read " << read - 2 << "\n";
        PrintCells(session.Screen());
        const std::string_view item = argv[read];
        std::size_t start = 0;
        for (std::size_t end = item.find('\x1f'); end != std::string_view::npos;
             end = item.find('\x1f', start)) {
            session.Type(item.substr(start, end - start));
            session.WaitForInput();
            start = end + 1;
        }
        session.Type(item.substr(start));
    }
    const e2e::ExitStatus status = session.WaitForExit(120s);
    std::cout << "=== end\n";
    PrintCells(session.Screen());
    std::cout << "=== exit " << status << "\n";
    return status == e2e::ExitStatus::Exited(0) ? 0 : 1;
}
