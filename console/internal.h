// Helpers shared by the library's own source files; not part of its interface.
#pragma once

#include "console/console.h"

namespace console_internal {

// The lazy initialisation rule: the first routine that needs a handle fetches both.
inline void EnsureConsole() {
    if (console_state.initialised == 0) {
        InitConsole();
    }
}

}  // namespace console_internal
