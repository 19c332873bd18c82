// The command line, copied out of the platform's one text. Kept apart from the
// other text utilities so that a program that never asks for it links none of
// the platform's command-line code.
#include <cstdint>

#include <console80/console.h>
#include "platform/platform.h"

void CopyCommandLine(char* target) {
    const char* command_line = console80::platform::GetCommandLineA();
    std::uint32_t i = 0;
    do {
        target[i] = command_line[i];
    } while (command_line[i++] != '\0');
}

std::uint32_t CopyCommandLineBounded(char* target, std::uint32_t target_size) {
    const char* command_line = console80::platform::GetCommandLineA();
    std::uint32_t length = 0;
    while (command_line[length] != '\0') {
        ++length;
    }
    if (target_size == 0) {
        return length;
    }
    const std::uint32_t kept = length < target_size ? length : target_size - 1;
    for (std::uint32_t i = 0; i < kept; ++i) {
        target[i] = command_line[i];
    }
    target[kept] = '\0';
    return length;
}
