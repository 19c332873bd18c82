// Only the kernel's start lives here: from the multiboot entry (boot.S) to the
// program's main, and the end after it. The loader's record gives the command
// line; the screen starts blank in the console's colours with the cursor at
// the top left, as a new console window does; the constructors of static
// objects run before main, as a C++ runtime runs them.

#include <cstdint>

#include "platform/baremetal/internal.h"

// The program's main, which the language forbids to name from C++ code.
extern "C" int console80_program_main() __asm__("main");

extern "C" {
using Constructor = void (*)();
extern Constructor console80_init_array_start[];
extern Constructor console80_init_array_end[];
[[noreturn]] void console80_bare_start(std::uint32_t magic, const std::uint32_t* information);
}

namespace console80::platform::baremetal {
namespace {

constexpr std::uint32_t loader_magic = 0x2BADB002;
constexpr std::uint32_t has_command_line = 1u << 2;

const std::uint32_t* loader_record = nullptr;

void TakeLoaderRecord(std::uint32_t magic, const std::uint32_t* information) {
    if (magic != loader_magic || information == nullptr) {
        return;
    }
    loader_record = information;
    const std::uint32_t flags = information[0];
    if ((flags & has_command_line) != 0) {
        KeepCommandLine(reinterpret_cast<const char*>(information[4]));
    }
}

void RunConstructors() {
    for (Constructor* run = console80_init_array_start; run != console80_init_array_end; ++run) {
        (*run)();
    }
}

}  // namespace

const std::uint32_t* LoaderRecord() { return loader_record; }

}  // namespace console80::platform::baremetal

extern "C" void console80_bare_start(std::uint32_t magic, const std::uint32_t* information) {
    using namespace console80::platform::baremetal;
    TakeLoaderRecord(magic, information);
    ClearForStart();
    SetUpInterrupts();
    StartTimer();
    StartKeyboard();
    EnableInterrupts();
    RunConstructors();
    const int result = console80_program_main();
    console80::platform::ExitProcess(static_cast<unsigned>(result));
}
