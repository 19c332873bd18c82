// Figures, not a test: how long a lone Esc takes to reach ReadKeystroke while
// the program's own timer interrupts it every 10 ms, on a pseudo-terminal and
// on a pipe whose writer stays open. The key read waits 50 ms after Esc for a
// key that would belong to it; the figure is the time from the Esc written to
// the code read, which signals must not lengthen.
// build/<preset>/bench/escape_under_signals [RUNS]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

#include <console80/console.h>
#include "program_timer.h"

namespace {

using program_timer::MillisecondsNow;

// The child: one key read under the timer; the code goes to `report`.
[[noreturn]] void ReadOneKey(int report) {
    program_timer::CountAlarms();
    program_timer::SetTimer(10 * 1000);
    const unsigned char key = ReadKeystroke();
    (void)!write(report, &key, 1);
    _exit(0);
}

// Writes Esc once the child waits, then times its answer; -1 when it gives
// none within two seconds, or not 27.
double OneRun(bool on_terminal) {
    int report[2];
    if (pipe(report) != 0) return -1;
    int keys = -1;
    int input[2] = {-1, -1};
    pid_t child = -1;
    if (on_terminal) {
        winsize size{25, 80, 0, 0};
        child = forkpty(&keys, nullptr, nullptr, &size);
        if (child > 0) fcntl(keys, F_SETFL, O_NONBLOCK);
    } else {
        if (pipe(input) != 0) return -1;
        child = fork();
        keys = input[1];
    }
    if (child == 0) {
        close(report[0]);
        if (!on_terminal) {
            dup2(input[0], STDIN_FILENO);
            close(input[0]);
            close(input[1]);
        }
        ReadOneKey(report[1]);
    }
    close(report[1]);
    if (!on_terminal) close(input[0]);
    // The child is in its read well within this; the figure starts at the Esc.
    timespec settle{0, 200 * 1000000L};
    nanosleep(&settle, nullptr);
    const double start = MillisecondsNow();
    (void)!write(keys, "\x1b", 1);
    pollfd answer{report[0], POLLIN, 0};
    double took = -1;
    unsigned char key = 0;
    while (MillisecondsNow() - start < 2000) {
        if (on_terminal) {
            char sink[256];
            while (read(keys, sink, sizeof sink) > 0) {
            }
        }
        if (poll(&answer, 1, 5) > 0 && read(report[0], &key, 1) == 1) {
            took = MillisecondsNow() - start;
            break;
        }
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(report[0]);
    close(keys);
    return took >= 0 && key == 27 ? took : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    std::printf(
        "Esc alone to ReadKeystroke under a 10 ms SIGALRM timer (ms; lost: no key within 2 s)\n");
    for (const bool on_terminal : {true, false}) {
        std::printf("%-10s", on_terminal ? "pty" : "pipe");
        for (int i = 0; i < runs; ++i) {
            const double took = OneRun(on_terminal);
            if (took < 0) {
                std::printf("   lost");
            } else {
                std::printf(" %6.1f", took);
            }
            std::fflush(stdout);
        }
        std::printf("\n");
    }
}
