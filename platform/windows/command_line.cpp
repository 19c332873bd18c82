// Only the Windows command line lives here: the system's own text of it, the
// program as it was started followed by its arguments.

#include "platform/windows/internal.h"

#include <console80/console.h>

namespace console80::platform {

// The system holds a command line to 32767 characters with its NUL, but in a
// code page of two bytes a character its text can be longer in bytes: the bytes
// past the library's limit are dropped, as on POSIX.
const char* GetCommandLineA() {
    const char* line = ::GetCommandLineA();
    DWORD length = 0;
    while (length <= CONSOLE80_COMMAND_LINE_MAX && line[length] != '\0') {
        ++length;
    }
    if (length <= CONSOLE80_COMMAND_LINE_MAX) {
        return line;
    }
    static char cut[CONSOLE80_COMMAND_LINE_MAX + 1];
    for (DWORD i = 0; i < CONSOLE80_COMMAND_LINE_MAX; ++i) {
        cut[i] = line[i];
    }
    cut[CONSOLE80_COMMAND_LINE_MAX] = '\0';
    return cut;
}

}  // namespace console80::platform
