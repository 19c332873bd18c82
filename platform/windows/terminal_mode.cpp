// Only the console input mode lives here. A console keeps its own mode and
// puts it into effect itself, so nothing is saved, caught or restored, unlike
// the POSIX terminal's. Input that is not a console (a file or a pipe) refuses
// the mode calls; there the mode is kept here, and its line input bit chooses
// between line and key delivery, as on POSIX. What is read lives in input.cpp.

#include "platform/windows/internal.h"

namespace console80::platform {
namespace windows {
namespace {

DWORD redirected_mode = line_mode;

}  // namespace

DWORD RedirectedInputMode() { return redirected_mode; }

}  // namespace windows

BOOL GetConsoleMode(HANDLE input, DWORD* mode) {
    if (::GetConsoleMode(input, mode)) {
        return 1;
    }
    *mode = windows::redirected_mode;
    return 1;
}

BOOL SetConsoleMode(HANDLE input, DWORD mode) {
    if (::SetConsoleMode(input, mode)) {
        return 1;
    }
    if (windows::IsConsole(input)) {
        return 0;
    }
    windows::redirected_mode = mode;
    return 1;
}

}  // namespace console80::platform
