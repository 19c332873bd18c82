// What the Windows files of the platform layer share: the system's own header,
// the console test, and the mode that input which is not a console follows.
// Only declarations live here; each definition has the file of its concern.
#pragma once

// First: <windows.h> defines the console constants of platform.h as macros
// of the same values, which would otherwise rewrite its declarations.
#include "platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace console80::platform::windows {

// output.cpp: whether a handle is one of the console's (its mode can be read).
bool IsConsole(HANDLE handle);

// terminal_mode.cpp: the input mode that input which is not a console follows
// (line or key delivery), set and read through the console mode calls.
DWORD RedirectedInputMode();

}  // namespace console80::platform::windows
