// A program with a namespace platform of its own, whose routines have the
// names of the console's own operations, on the console80 archive: the
// library's pause must pause, and none of these may run in the library's
// stead or meet the library's names at the link.
#include <chrono>
#include <cstdint>

#include <console80/console.h>

namespace {

const char* called = nullptr;

}  // namespace

namespace platform {

void Sleep(unsigned milliseconds) {
    (void)milliseconds;
    called = "platform::Sleep";
}

[[noreturn]] void ExitProcess(unsigned exit_code);
void ExitProcess(unsigned exit_code) {
    (void)exit_code;
    called = "platform::ExitProcess";
    for (;;) {
    }
}

std::intptr_t GetStdHandle(unsigned which) {
    called = "platform::GetStdHandle";
    return which;
}

namespace editing {

void Draw() { called = "platform::editing::Draw"; }

}  // namespace editing
}  // namespace platform

int main() {
    const auto start = std::chrono::steady_clock::now();
    PauseMs(300);
    const auto paused = std::chrono::steady_clock::now() - start;
    PutText(paused >= std::chrono::milliseconds(300) ? "PauseMs(300) paused 300 ms or more"
                                                     : "PauseMs(300) returned at once");
    PutNewline();
    // A line read links the line editor too.
    char line[129];
    ReadString(line, 128);
    PutText("read: ");
    PutText(line);
    PutNewline();
    PutText(called == nullptr ? "none of the program's platform routines ran" : called);
    PutNewline();
    return 0;
}
