// Figures, not a test: how long PauseMs lasts while the program's own timer
// interrupts it every millisecond, against the same pauses without the timer.
// build/<preset>/bench/pause_under_signals [RUNS]
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include <console80/console.h>
#include "program_timer.h"

namespace {

using program_timer::alarms;
using program_timer::MillisecondsNow;
using program_timer::SetTimer;

struct Figure {
    double milliseconds;
    long signals;
};

template <typename Pauses>
Figure Measure(bool with_timer, Pauses pauses) {
    // Cleared while no timer runs, so the count holds this measurement's signals alone.
    alarms = 0;
    if (with_timer) SetTimer(1000);
    const double start = MillisecondsNow();
    pauses();
    const double end = MillisecondsNow();
    // Stopped after the end time is taken, so this call is not timed, and before alarms is read,
    // so the count can no longer change.
    SetTimer(0);
    return {end - start, static_cast<long>(alarms)};
}

void Report(const char* what, bool with_timer, Figure figure) {
    std::printf("%-18s %-16s %9.2f ms  (%ld signals)\n", what,
                with_timer ? "1 ms SIGALRM" : "no timer", figure.milliseconds, figure.signals);
}

}  // namespace

int main(int argc, char** argv) {
    // An argument that is not a number gives 0 runs, and so no figures.
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    // The handler must be in place before the first SetTimer: SIGALRM's default action ends the
    // process.
    program_timer::CountAlarms();
    for (int run = 0; run < runs; ++run) {
        for (const bool with_timer : {false, true}) {
            Report("PauseMs(1000)", with_timer, Measure(with_timer, [] { PauseMs(1000); }));
            // Many short pauses add up their overruns: 0.1 ms too long in each makes 50 ms here.
            Report("500 x PauseMs(1)", with_timer, Measure(with_timer, [] {
                       for (int i = 0; i < 500; ++i) PauseMs(1);
                   }));
        }
    }
    std::fflush(stdout);
    return 0;
}
