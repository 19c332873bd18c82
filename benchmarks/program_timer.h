// The program's own timer that a figure is taken under: SIGALRM at a fixed
// interval, counted by a handler installed with SA_RESTART, as most programs
// install theirs; and the monotonic clock that times the figure.
#pragma once

#include <signal.h>
#include <sys/time.h>

#include <ctime>

namespace program_timer {

inline volatile sig_atomic_t alarms = 0;

inline void CountAlarm(int) { alarms = alarms + 1; }

// From now on every SIGALRM is counted in `alarms`.
inline void CountAlarms() {
    struct sigaction counting {};
    counting.sa_handler = CountAlarm;
    sigemptyset(&counting.sa_mask);
    counting.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &counting, nullptr);
}

// SIGALRM every interval_us microseconds (under a second); 0 stops it.
inline void SetTimer(long interval_us) {
    const itimerval timer{{0, interval_us}, {0, interval_us}};
    setitimer(ITIMER_REAL, &timer, nullptr);
}

inline double MillisecondsNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace program_timer
