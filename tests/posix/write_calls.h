// The write system calls this process has made so far, as the kernel counts
// them, for tests of how many writes an operation takes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

// -1 where the system keeps no count.
inline long WriteCalls() {
    const int fd = ::open("/proc/self/io", O_RDONLY);
    if (fd < 0) return -1;
    char text[512] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    const char* count = got > 0 ? std::strstr(text, "syscw:") : nullptr;
    return count != nullptr ? std::strtol(count + 6, nullptr, 10) : -1;
}
