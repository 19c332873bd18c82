// Helpers shared by the library's own source files; not part of its interface.
#pragma once

#include <cstdint>
#include <type_traits>

#include <console80/console.h>
#include "platform/platform.h"

// The console state holds the handles as the platform operations take them.
static_assert(std::is_same_v<ConsoleHandle, console80::platform::HANDLE>);

namespace console80::internal {

// The lazy initialisation rule: the first routine that needs a handle fetches both.
inline void EnsureConsole() {
    if (console_state.initialised == 0) {
        InitConsole();
    }
}

}  // namespace console80::internal
