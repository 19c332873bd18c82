// Only the writes that empty the output buffer live here, for WASI: every
// byte written, continuing after partial writes, and a refused write without
// effect. A WASI module has no signals, so a reader that has gone only makes
// the write fail; the rest is dropped silently.

#include <unistd.h>

#include "platform/terminal/internal.h"

namespace console80::platform::terminal {

void WriteAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t done = ::write(fd, bytes, count);
        if (done <= 0) {
            return;
        }
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
}

}  // namespace console80::platform::terminal
