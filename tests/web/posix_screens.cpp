// Runs one of the build's programs on an 80 x 25 pseudo-terminal, types one
// item per read (each once the program waits in that read), and prints the
// screen libvterm shows at every read and at the end, for the page's tests to
// compare with the terminal emulator's buffer in the browser:
//   posix_screens PROGRAM [ITEM...]
// Each screen follows a line "=== read N" (before item N is typed) or
// "=== end"; the last line is "=== exit CODE".
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "process.h"
#include "pty_session.h"
#include "screen.h"

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    if (argc < 2) {
        std::cerr << "usage: posix_screens PROGRAM [ITEM...]\n";
        return 2;
    }
    const std::vector<std::string> items(argv + 2, argv + argc);
    e2e::PtySession session(e2e::ProgramPath(argv[1]));
    for (std::size_t read = 0; read < items.size(); ++read) {
        session.WaitForInput();
        std::cout << "=== read " << read << "\n" << e2e::RenderScreen(session.Screen());
        session.Type(items[read]);
    }
    // randomplaces takes its 100 pauses; a loaded machine may take longer.
    const e2e::ExitStatus status = session.WaitForExit(120s);
    std::cout << "=== end\n" << e2e::RenderScreen(session.Screen()) << "=== exit " << status << "\n";
    return status == e2e::ExitStatus::Exited(0) ? 0 : 1;
}
