// Only where the module's arguments come from lives here: WASI's args_get,
// which lays them out as /proc/self/cmdline does, each ended by a NUL.

#include <cstdint>

#include <wasi/api.h>

#include "platform/terminal/internal.h"

namespace console80::platform::terminal {

std::size_t ReadArguments(char* raw, std::size_t room) {
    // Room for as many arguments as a command line of `room` bytes can hold.
    static std::uint8_t* starts[16384];
    __wasi_size_t count = 0;
    __wasi_size_t length = 0;
    if (__wasi_args_sizes_get(&count, &length) != 0 || count > sizeof starts / sizeof starts[0] ||
        length > room) {
        return 0;
    }
    if (__wasi_args_get(starts, reinterpret_cast<std::uint8_t*>(raw)) != 0) {
        return 0;
    }
    return length;
}

}  // namespace console80::platform::terminal
