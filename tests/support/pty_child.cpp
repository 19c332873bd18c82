/*
 * Runs code in a forked child on a pseudo-terminal and collects in the parent what it writes.
 * RunOnPty ties the steps together: ForkOnPty returns in both processes, the child runs the body
 * and exits, and the parent reads the master side to its end before it waits for the exit status.
 * ReapBefore and KillAndReap end a child's life with a deadline or by force, and PtyTest checks
 * beforehand that a pseudo-terminal can be opened.
 */
#include "pty_child.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace test_support {

PtyChild ForkOnPty(PtyShape shape) {
    PtyChild child;
    int terminal = -1;
    winsize size{shape.rows, shape.columns, 0, 0};
    if (::openpty(&child.master, &terminal, nullptr, nullptr, &size) != 0) {
        child.master = -1;
        return child;
    }
    ::tcgetattr(terminal, &child.found);
    ::fcntl(child.master, F_SETFD, FD_CLOEXEC);
    // Empties the stdio buffers before the fork; otherwise the child would inherit unwritten text
    // and write it a second time.
    std::fflush(nullptr);
    child.pid = ::fork();
    if (child.pid < 0) {
        // Closing may change errno, and the caller should see why fork failed.
        const int error = errno;
        ::close(terminal);
        ::close(child.master);
        child.master = -1;
        errno = error;
        return child;
    }
    if (child.pid == 0) {
        ::close(child.master);
        child.master = -1;
        if (::login_tty(terminal) != 0) ::_exit(1);
        return child;
    }
    ::close(terminal);
    return child;
}

std::string PtyUnavailableReason() {
    int master = -1;
    int terminal = -1;
    if (::openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
        return std::string("openpty: ") + std::strerror(errno);
    }
    ::close(master);
    ::close(terminal);
    return "";
}

void PtyTest::SetUp() {
    const std::string reason = PtyUnavailableReason();
    if (reason.empty()) return;
    if (std::getenv("CI") != nullptr) {
        FAIL() << "CI must run the terminal tests, but no pseudo-terminal can be opened: "
               << reason;
    }
    GTEST_SKIP() << "no pseudo-terminal can be opened: " << reason;
}

bool ReapBefore(pid_t pid, std::chrono::steady_clock::time_point deadline, int& wait_status) {
    for (;;) {
        // Asks once before looking at the clock, so a child that has already ended is reaped even
        // when the deadline has passed.
        const pid_t reaped = ::waitpid(pid, &wait_status, WNOHANG);
        if (reaped == pid) return true;
        if (reaped < 0 && errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "waitpid");
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void KillAndReap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int wait_status = 0;
    while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
}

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
            // Any other error ends the reading like a 0 does: on Linux the master gives EIO once
            // the last descriptor of the terminal side is closed.
            return bytes;
        }
    }
}

PtyRun RunOnPty(const std::function<void()>& body, PtyShape shape, const PtyReader& reader) {
    const PtyChild child = ForkOnPty(shape);
    if (child.pid < 0) {
        if (std::getenv("CI") != nullptr) ADD_FAILURE() << "no pseudo-terminal in CI";
        return {};
    }
    if (child.pid == 0) {
        termios mode{};
        ::tcgetattr(STDOUT_FILENO, &mode);
        // Without output processing a "\n" reaches the parent as written, not as "\r\n".
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        ::tcsetattr(STDOUT_FILENO, TCSANOW, &mode);
        body();
        std::exit(0);
    }
    PtyRun run;
    // Reading has to come before waiting: a child that fills the terminal's buffer blocks until
    // someone reads, and would never exit.
    run.output = ReadUntilClosed(child.master, child.pid, reader);
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exit_status = status;
    ::close(child.master);
    return run;
}

}  // namespace test_support
