// Only the Windows process operations live here: the pause and the exit. The
// command line has a file of its own, so that a program that never reads it
// does not carry it.

#include "platform/windows/internal.h"

namespace console80::platform {

void Sleep(DWORD milliseconds) { ::Sleep(milliseconds); }

void ExitProcess(unsigned exit_code) { ::ExitProcess(exit_code); }

}  // namespace console80::platform
