// The POSIX terminal layer's output: the exact bytes a terminal or a file gets.
// Each case runs in a child process whose standard output is a pseudo-terminal,
// a pipe, or a refusing file, so the test process's own output is untouched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace {

using platform::COORD;
using platform::STD_OUTPUT_HANDLE;
using platform::WORD;

void Write(std::string_view bytes) {
    platform::WriteConsoleA(platform::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(),
                            static_cast<platform::DWORD>(bytes.size()), nullptr, nullptr);
}
void Move(short x, short y) {
    platform::SetConsoleCursorPosition(platform::GetStdHandle(STD_OUTPUT_HANDLE), COORD{x, y});
}
void Attribute(WORD attribute) {
    platform::SetConsoleTextAttribute(platform::GetStdHandle(STD_OUTPUT_HANDLE), attribute);
}

struct ChildRun {
    int exit_status = -1;
    std::string output;
};

std::string ReadAll(int fd) {
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) {
            bytes.append(chunk, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return bytes;  // end of file, or EIO once the pty's child has gone
        }
    }
}

int Reap(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// Runs body in a child whose stdout is a pseudo-terminal; returns what the
// terminal received. Output processing is off, so the bytes arrive as written.
ChildRun OnTerminal(const std::function<void()>& body) {
    int master = -1;
    winsize size{25, 80, 0, 0};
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
        platform::ExitProcess(0);
    }
    ChildRun run;
    run.output = ReadAll(master);
    run.exit_status = Reap(child);
    ::close(master);
    return run;
}

// Runs body in a child whose stdout is a pipe.
ChildRun OnPipe(const std::function<void()>& body) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
        body();
        platform::ExitProcess(0);
    }
    ::close(ends[1]);
    ChildRun run;
    run.output = ReadAll(ends[0]);
    run.exit_status = Reap(child);
    ::close(ends[0]);
    return run;
}

// Runs body in a child whose stdout is set up by prepare (closed, /dev/full, ...).
int ExitStatusWith(const std::function<void()>& prepare, const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        prepare();
        body();
        platform::ExitProcess(0);
    }
    return Reap(child);
}

bool ExitedWithZero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

void MarkCursorAndColour() {
    Write("a");
    Move(20, 3);
    Attribute(0x1E);
    Write("b");
}

TEST(PosixOutput, TerminalGetsCursorMovesAsOneBasedPositions) {
    const ChildRun run = OnTerminal([] {
        Move(0, 0);
        Move(20, 3);
        Move(79, 24);
    });
    EXPECT_TRUE(ExitedWithZero(run.exit_status));
    EXPECT_EQ(run.output, "\x1b[1;1H\x1b[4;21H\x1b[25;80H");
}

TEST(PosixOutput, EachAttributeIsStatedWholeWithTheTerminalsColourOrder) {
    struct Case {
        WORD attribute;
        std::string sequence;
    };
    const Case cases[] = {
        {0x07, "\x1b[0;39;49m"},     // the console's default: the terminal's own colours
        {0x04, "\x1b[0;31;49m"},     // console red is terminal 1
        {0x01, "\x1b[0;34;49m"},     // console blue is terminal 4
        {0x06, "\x1b[0;33;49m"},     // red + green
        {0x0E, "\x1b[0;93;49m"},     // intensity gives bright, not bold
        {0x1E, "\x1b[0;93;44m"},     // yellow on blue
        {0x17, "\x1b[0;39;44m"},     // grey on blue: the terminal's foreground
        {0x70, "\x1b[0;30;47m"},     // black on grey: both explicit
        {0x0F, "\x1b[0;97;49m"},     // white is bright grey, not the default
        {0x87, "\x1b[0;39;100m"},    // bright black background is not the default
        {0xF0, "\x1b[0;30;107m"},    // bright white background
        {0x90, "\x1b[0;30;104m"},    // bright blue background
        {0x4007, "\x1b[0;39;49;7m"}, // reverse video
        {0x8007, "\x1b[0;39;49;4m"}, // underline
        {0xC007, "\x1b[0;39;49;4;7m"},
        {0x3F07, "\x1b[0;39;49m"},   // the other high bits are not shown
    };
    for (const Case& c : cases) {
        const ChildRun run = OnTerminal([&] { Attribute(c.attribute); });
        EXPECT_EQ(run.output, c.sequence) << std::hex << c.attribute;
    }
}

TEST(PosixOutput, ControlBytesOtherThanTheConsolesOwnShowAsGlyphs) {
    struct Case {
        std::string written;
        std::string shown;
    };
    const Case cases[] = {
        {std::string(1, '\0'), " "},
        {"\x01", "\u263A"},
        {"\x1b[31m", "\u2190[31m"},  // no escape sequence gets through
        {"\x1f", "\u25BC"},
        {"\x7f", "\u2302"},
        {"\r\n\b\t\a", "\r\n\b\t\a"},
        {"plain text", "plain text"},
        {"\xe9\xff\x80", "\xe9\xff\x80"},
        {"\xc3\xa9", "\xc3\xa9"},     // UTF-8 text passes
        {"\xc2\x9b" "31m", "\uFFFD" "31m"},  // but not an 8-bit CSI in UTF-8 form
        {"\xc2", "\xc2"},             // a held lead byte still goes out at the exit
    };
    for (const Case& c : cases) {
        const ChildRun run = OnTerminal([&] { Write(c.written); });
        EXPECT_EQ(run.output, c.shown) << "written: " << ::testing::PrintToString(c.written);
    }
}

TEST(PosixOutput, AHeldLeadByteGoesOutBeforeAnEscapeSequence) {
    const ChildRun run = OnTerminal([] {
        Write("\xc2");
        Move(0, 0);
        Write("\x9b");
    });
    EXPECT_EQ(run.output, "\xc2\x1b[1;1H\x9b");
}

TEST(PosixOutput, APauseDoesNotLetAHeldLeadByteJoinTheNextWrite) {
    const ChildRun run = OnTerminal([] {
        Write("\xc2");
        platform::Sleep(1);
        Write("\x9b" "31m");
    });
    EXPECT_EQ(run.output, "\uFFFD" "31m");
}

TEST(PosixOutput, APipeGetsTheBytesExactlyAndNoCursorOrColour) {
    std::string every_byte;
    for (int value = 0; value < 256; ++value) every_byte += static_cast<char>(value);
    const ChildRun run = OnPipe([&] {
        MarkCursorAndColour();
        Write(every_byte);
    });
    EXPECT_TRUE(ExitedWithZero(run.exit_status));
    EXPECT_EQ(run.output, "ab" + every_byte);
}

TEST(PosixOutput, ALargeWriteArrivesWhole) {
    const std::string big(200000, 'x');
    const ChildRun run = OnPipe([&] { Write(big); });
    EXPECT_EQ(run.output.size(), big.size());
    EXPECT_EQ(run.output, big);
}

TEST(PosixOutput, RefusedWritesNeverEndTheProgramWithAnError) {
    const auto write_a_lot = [] {
        for (int i = 0; i < 1000; ++i) MarkCursorAndColour();
    };
    const std::function<void()> closed_stdout = [] { ::close(STDOUT_FILENO); };
    const std::function<void()> full_disk = [] {
        const int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, STDOUT_FILENO);
    };
    const std::function<void()> reader_gone = [] {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
    };
    EXPECT_TRUE(ExitedWithZero(ExitStatusWith(closed_stdout, write_a_lot))) << "closed stdout";
    EXPECT_TRUE(ExitedWithZero(ExitStatusWith(full_disk, write_a_lot))) << "/dev/full";
    EXPECT_TRUE(ExitedWithZero(ExitStatusWith(reader_gone, write_a_lot))) << "closed pipe";
}

TEST(PosixOutput, OutputIsOnTheTerminalBeforeAPause) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        Write("before");
        platform::Sleep(2000);
        Write("after");
        platform::ExitProcess(0);
    }
    ::close(ends[1]);
    char got[16] = {};
    const ssize_t count = ::read(ends[0], got, sizeof got);
    EXPECT_EQ(std::string(got, static_cast<std::size_t>(count > 0 ? count : 0)), "before")
        << "the first bytes arrive while the program sleeps";
    ::kill(child, SIGKILL);
    Reap(child);
    ::close(ends[0]);
}

void IgnoreAlarm(int) {}

TEST(PosixOutput, SleepLastsItsFullTimeThroughSignals) {
    const pid_t child = ::fork();
    if (child == 0) {
        struct sigaction quiet{};
        quiet.sa_handler = IgnoreAlarm;
        ::sigaction(SIGUSR1, &quiet, nullptr);
        const auto start = std::chrono::steady_clock::now();
        platform::Sleep(600);
        const auto slept = std::chrono::steady_clock::now() - start;
        std::_Exit(slept >= std::chrono::milliseconds(600) ? 0 : 1);
    }
    for (int i = 0; i < 5; ++i) {
        ::usleep(50000);
        ::kill(child, SIGUSR1);
    }
    EXPECT_TRUE(ExitedWithZero(Reap(child))) << "an interrupted sleep goes on for the rest";
}

}  // namespace
