// Figures, not a test: how long PauseMs lasts while the program's own timer
// interrupts it every millisecond, against the same pauses without the timer.
// build/<preset>/bench/pause_under_signals [RUNS]
#include <signal.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

#include <console80/console.h>

namespace {

volatile sig_atomic_t alarms = 0;

void CountAlarm(int) { alarms = alarms + 1; }

double SecondsNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void SetTimer(long interval_us) {
    const itimerval timer{{0, interval_us}, {0, interval_us}};
    setitimer(ITIMER_REAL, &timer, nullptr);
}

struct Figure {
    double milliseconds;
    long signals;
};

template <typename Pauses>
Figure Measure(bool with_timer, Pauses pauses) {
    alarms = 0;
    if (with_timer) SetTimer(1000);
    const double start = SecondsNow();
    pauses();
    const double end = SecondsNow();
    SetTimer(0);
    return {(end - start) * 1000.0, static_cast<long>(alarms)};
}

void Report(const char* what, bool with_timer, Figure figure) {
    std::printf("%-18s %-16s %9.2f ms  (%ld signals)\n", what,
                with_timer ? "1 ms SIGALRM" : "no timer", figure.milliseconds, figure.signals);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    struct sigaction counting {};
    counting.sa_handler = CountAlarm;
    sigemptyset(&counting.sa_mask);
    counting.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &counting, nullptr);
    for (int run = 0; run < runs; ++run) {
        for (const bool with_timer : {false, true}) {
            Report("PauseMs(1000)", with_timer, Measure(with_timer, [] { PauseMs(1000); }));
            Report("500 x PauseMs(1)", with_timer, Measure(with_timer, [] {
                       for (int i = 0; i < 500; ++i) PauseMs(1);
                   }));
        }
    }
    std::fflush(stdout);
    return 0;
}
