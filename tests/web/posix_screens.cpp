// Runs one of the build's programs on an 80 x 25 pseudo-terminal, types one
// item per read (each once the program waits in that read), and prints the
// screen libvterm shows at every read and at the end, for the page's tests to
// compare with the terminal emulator's buffer in the browser:
//   posix_screens PROGRAM [ITEM...]
// Each screen follows a line "=== read N" (before item N is typed) or
// "=== end"; an item of several keys, separated by the byte 0x1F, has each
// typed once the program waits again, as a person types. Then "=== bytes N", what the program wrote
// (the tty's CR before each LF taken away), and last "=== exit CODE".
#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"
#include "pty_session.h"
#include "screen.h"

constexpr char kKeySeparator = '\x1f';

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
        std::size_t start = 0;
        for (std::size_t end = items[read].find(kKeySeparator); end != std::string::npos;
             end = items[read].find(kKeySeparator, start)) {
            session.Type(std::string_view(items[read]).substr(start, end - start));
            session.WaitForInput();
            start = end + 1;
        }
        session.Type(std::string_view(items[read]).substr(start));
    }
    // randomplaces takes its 100 pauses; a loaded machine may take longer.
    const e2e::ExitStatus status = session.WaitForExit(120s);
    const std::string output = session.RawOutput();
    const auto line_feeds = std::count(output.begin(), output.end(), '\n');
    std::cout << "=== end\n"
              << e2e::RenderScreen(session.Screen()) << "=== bytes "
              << output.size() - static_cast<std::size_t>(line_feeds) << "\n=== exit " << status
              << "\n";
    return status == e2e::ExitStatus::Exited(0) ? 0 : 1;
}
