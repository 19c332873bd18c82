// Only the command line lives here: the one the loader gave in its multiboot
// record, kept at the start, since the loader's memory is no longer its once
// the program runs. QEMU's -kernel gives the kernel's file name, then what
// -append adds; GRUB the kernel's path and its arguments. Without one, the
// command line is empty.

#include <console80/console.h>

#include "platform/baremetal/internal.h"

namespace console80::platform {
namespace {

char command_line[CONSOLE80_COMMAND_LINE_MAX + 1];

}  // namespace

namespace baremetal {

void KeepCommandLine(const char* text) {
    std::size_t length = 0;
    while (length < CONSOLE80_COMMAND_LINE_MAX && text[length] != '\0') {
        command_line[length] = text[length];
        ++length;
    }
    command_line[length] = '\0';
}

}  // namespace baremetal

const char* GetCommandLineA() { return command_line; }

}  // namespace console80::platform
