// Only where the process's arguments come from lives here: /proc/self/cmdline.

#include <fcntl.h>
#include <unistd.h>

#include "platform/terminal/internal.h"

namespace console80::platform::terminal {

// Copies the process's NUL-separated arguments into the caller's buffer and returns the byte
// count: 0 if the open fails, and `room` both for an exact fit and for a list cut short.
std::size_t ReadArguments(char* raw, std::size_t room) {
    const int fd = RetryOnInterrupt([] { return ::open("/proc/self/cmdline", O_RDONLY); });
    std::size_t length = 0;
    if (fd >= 0) {
        while (length < room) {
            const ssize_t got =
                RetryOnInterrupt([&] { return ::read(fd, raw + length, room - length); });
            // 0 is the end of the list, negative an error; either way the bytes from earlier,
            // possibly short, reads still count.
            if (got <= 0) {
                break;
            }
            length += static_cast<std::size_t>(got);
        }
        ::close(fd);
    }
    return length;
}

}  // namespace console80::platform::terminal
