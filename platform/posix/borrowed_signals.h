// What terminal_mode.cpp tells the line editor of the signals it borrows: only
// declarations, apart from internal.h, since a system without signals (WASI)
// shares the rest of the layer and has no sigset_t.
#pragma once

#include <csignal>

namespace console80::platform::posix {

// The signals borrowed while another mode than the one found is in force, and
// what they did since the last look: the terminal changed its width (also
// where a later change took it back), its screen grew shorter, the process
// went on after a signal's handler or the default action, the process was
// continued.
sigset_t BorrowedSignalSet();
// A stop is one of the default action's that a continue ended.
struct SignalsSeen {
    bool resized = false;
    bool shortened = false;
    bool handled = false;
    bool continued = false;
    bool stopped = false;
};
bool AnySignalSeen();
SignalsSeen TakeSignalsSeen();

// terminal_calls.cpp: pselect on `fd` alone, for reading, with `mask` in
// force during the wait.
int WaitTerminal(int fd, const timespec& left, const sigset_t& mask);

}  // namespace console80::platform::posix
