// Only the process operations live here: the pause on the timer, and the end,
// which halts the processor with the screen as the program left it (its
// cursor too). The exit code goes to the debug port; a halted PC shows it
// nowhere else. Keys typed during a pause are kept for the next read.

#include "platform/baremetal/internal.h"

namespace console80::platform {

void Sleep(DWORD milliseconds) {
    baremetal::WaitUntil(baremetal::Milliseconds() + milliseconds, nullptr);
}

void ExitProcess(unsigned exit_code) {
    baremetal::DisableInterrupts();
    baremetal::ReportExit(exit_code);
    baremetal::HaltForever();
}

}  // namespace console80::platform
