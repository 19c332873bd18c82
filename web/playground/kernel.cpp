// The playground's kernel: the library and the bare-machine layer, and a
// program assembled in the page (nasm -f bin) run in it. The program comes as
// the loader's first module (v86's initrd, QEMU's -initrd); it is copied to
// the program area, which it was assembled for, and called there with every
// register of the kernel kept. Its routines it reaches by their addresses,
// which the page reads from the kernel's directory (run_program.S).

#include <console80/console.h>

#include <cstddef>
#include <cstdint>

#include "platform/baremetal/internal.h"
#include "platform/platform.h"

// The program's area and the kernel's directory, in run_program.S.
extern "C" {
int console80_run_program(const void* code);
extern unsigned char console80_program_area[];
struct Console80Directory {
    char marker[32];
    unsigned char* area;
    std::uint32_t room;
    std::uint32_t count;
};
extern const Console80Directory console80_playground_directory;
}

namespace {

constexpr std::uint32_t has_modules = 1u << 3;

// The first module's bytes, or a length of 0 when there is none.
struct Module {
    const unsigned char* start = nullptr;
    std::size_t length = 0;
};

Module FirstModule() {
    const std::uint32_t* record = console80::platform::baremetal::LoaderRecord();
    if (record == nullptr || (record[0] & has_modules) == 0 || record[5] == 0) {
        return {};
    }
    const auto* entry = reinterpret_cast<const std::uint32_t*>(record[6]);
    return {reinterpret_cast<const unsigned char*>(entry[0]), entry[1] - entry[0]};
}

}  // namespace

int main() {
    const Module module = FirstModule();
    const Console80Directory& directory = console80_playground_directory;
    if (module.length == 0 || module.length > directory.room) {
        PutText(module.length == 0 ? "The playground kernel runs a program given as its module."
                                   : "The program is larger than the playground's room.");
        PutNewline();
        return 1;
    }
    for (std::size_t i = 0; i < module.length; ++i) {
        directory.area[i] = module.start[i];
    }
    return console80_run_program(directory.area);
}
