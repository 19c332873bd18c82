#include "pty_child.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace test_support {

std::string ReadUntilClosed(int fd, pid_t child, const PtyReader& reader) {
    std::string bytes;
    if (reader.before_reading) reader.before_reading(child, fd);
    std::vector<char> chunk(reader.takes);
    for (;;) {
        if (reader.after_each_read && !bytes.empty()) reader.after_each_read(child, bytes);
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got > 0) {
            bytes.append(chunk.data(), static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return bytes;
        }
    }
}

PtyRun RunOnPty(const std::function<void()>& body, PtyShape shape, const PtyReader& reader) {
    int master = -1;
    winsize size{shape.rows, shape.columns, 0, 0};
    // Nothing of this process's buffered output may come out of the child.
    std::fflush(nullptr);
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        if (std::getenv("CI") != nullptr) ADD_FAILURE() << "no pseudo-terminal in CI";
        return {};
    }
    if (child == 0) {
        termios mode{};
        ::tcgetattr(STDOUT_FILENO, &mode);
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        ::tcsetattr(STDOUT_FILENO, TCSANOW, &mode);
        body();
        std::exit(0);
    }
    PtyRun run;
    run.output = ReadUntilClosed(master, child, reader);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.exit_status = status;
    ::close(master);
    return run;
}

}  // namespace test_support
