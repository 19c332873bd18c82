// The POSIX layer where a small slip in a table or a limit would show on the
// screen but nowhere else: every code page 437 glyph of the upper half, each
// byte alone; a dumb terminal's special bytes; the edge of a clear; the cursor
// at the exit; writes under signals; the rounding of the time left before a
// deadline. Output cases run in a child process, so the test process's own
// output is untouched.
#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/internal.h"
#include "tests/support/pty_child.h"

namespace {

void Move(short x, short y) {
    using console80::platform::STD_OUTPUT_HANDLE;
    console80::platform::SetConsoleCursorPosition(
        console80::platform::GetStdHandle(STD_OUTPUT_HANDLE), console80::platform::COORD{x, y});
}

void Write(std::string_view bytes) {
    using console80::platform::STD_OUTPUT_HANDLE;
    console80::platform::WriteConsoleA(
        console80::platform::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(),
        static_cast<console80::platform::DWORD>(bytes.size()), nullptr, nullptr);
}

// What an xterm (or the given TERM) with a UTF-8 locale on an 80 x 25 screen
// receives from body, output processing off.
std::string ShownOnTerminal(const std::function<void()>& body, const char* term = "xterm") {
    const test_support::PtyRun run = test_support::RunOnPty([&] {
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_CTYPE");
        ::setenv("LANG", "C.UTF-8", 1);
        ::setenv("TERM", term, 1);
        body();
    });
    EXPECT_TRUE(WIFEXITED(run.exit_status) && WEXITSTATUS(run.exit_status) == 0);
    return run.output;
}

// Splits what followed each '|' mark.
std::vector<std::string> AfterMarks(const std::string& output) {
    std::vector<std::string> pieces;
    for (std::size_t at = output.find('|'); at != std::string::npos;) {
        const std::size_t next = output.find('|', at + 1);
        pieces.push_back(output.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next;
    }
    return pieces;
}

// Code page 437 from 0x80, as the console's font draws it.
constexpr const char* upper_half[128] = {
    "\u00C7", "\u00FC", "\u00E9", "\u00E2", "\u00E4", "\u00E0", "\u00E5", "\u00E7", "\u00EA",
    "\u00EB", "\u00E8", "\u00EF", "\u00EE", "\u00EC", "\u00C4", "\u00C5", "\u00C9", "\u00E6",
    "\u00C6", "\u00F4", "\u00F6", "\u00F2", "\u00FB", "\u00F9", "\u00FF", "\u00D6", "\u00DC",
    "\u00A2", "\u00A3", "\u00A5", "\u20A7", "\u0192", "\u00E1", "\u00ED", "\u00F3", "\u00FA",
    "\u00F1", "\u00D1", "\u00AA", "\u00BA", "\u00BF", "\u2310", "\u00AC", "\u00BD", "\u00BC",
    "\u00A1", "\u00AB", "\u00BB", "\u2591", "\u2592", "\u2593", "\u2502", "\u2524", "\u2561",
    "\u2562", "\u2556", "\u2555", "\u2563", "\u2551", "\u2557", "\u255D", "\u255C", "\u255B",
    "\u2510", "\u2514", "\u2534", "\u252C", "\u251C", "\u2500", "\u253C", "\u255E", "\u255F",
    "\u255A", "\u2554", "\u2569", "\u2566", "\u2560", "\u2550", "\u256C", "\u2567", "\u2568",
    "\u2564", "\u2565", "\u2559", "\u2558", "\u2552", "\u2553", "\u256B", "\u256A", "\u2518",
    "\u250C", "\u2588", "\u2584", "\u258C", "\u2590", "\u2580", "\u03B1", "\u00DF", "\u0393",
    "\u03C0", "\u03A3", "\u03C3", "\u00B5", "\u03C4", "\u03A6", "\u0398", "\u03A9", "\u03B4",
    "\u221E", "\u03C6", "\u03B5", "\u2229", "\u2261", "\u00B1", "\u2265", "\u2264", "\u2320",
    "\u2321", "\u00F7", "\u2248", "\u00B0", "\u2219", "\u00B7", "\u221A", "\u207F", "\u00B2",
    "\u25A0", "\u00A0",
};

// A lone byte from 0x80 is never UTF-8, so each one shows as its glyph; on a
// dumb terminal only C2 is held for the byte after it, so it is left out there.
TEST(PosixTablesAndLimitsTest, EachByteOfTheUpperHalfAloneShowsItsOwnGlyph) {
    const std::string shown_text = ShownOnTerminal([] {
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            Write("|");
            Write(std::string(1, static_cast<char>(byte)));
        }
    });
    const std::vector<std::string> shown = AfterMarks(shown_text);
    ASSERT_EQ(shown.size(), 128u) << ::testing::PrintToString(shown_text);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i], upper_half[i]) << "byte 0x" << std::hex << (0x80 + i);
    }
}

// On a dumb UTF-8 terminal each special byte stands alone: DEL shows as its
// glyph, and a C2 before either end of the 8-bit controls makes one
// replacement character, never a control.
TEST(PosixTablesAndLimitsTest, ADumbTerminalShowsDeleteAndTheEightBitControlsAsCharacters) {
    struct Case {
        std::string written;
        std::string shown;
    };
    const Case cases[] = {
        {"\x7f", "\u2302"},
        {"a\x7f"
         "b",
         "a\u2302"
         "b"},
        {"\xc2\x80", "\uFFFD"},
        {"\xc2\x9f", "\uFFFD"},
        {"\xc2\x9b"
         "31m",
         "\uFFFD"
         "31m"},
        {"\xc2\xa0", "\xc2\xa0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownOnTerminal([&] { Write(c.written); }, "dumb"), c.shown)
            << "written: " << ::testing::PrintToString(c.written);
    }
}

// Blanks from the top left are a clear only when they cover the 2,000 cells of
// the console's screen: one fewer goes out as the blanks themselves, and leaves
// the last cell as it was.
TEST(PosixTablesAndLimitsTest, BlanksOneShortOfTheScreenAreWrittenAsBlanks) {
    const std::string shown = ShownOnTerminal([] {
        Move(0, 0);
        Write(std::string(1999, ' '));
    });
    EXPECT_EQ(shown, "\x1b[H" + std::string(1999, ' '));
}

// A screenful of blanks leaves the cursor on the bottom row, as the console
// does; a program that ends there still finds its cursor put there.
TEST(PosixTablesAndLimitsTest, TheCursorAfterAScreenfulOfBlanksIsPlacedAtTheExit) {
    const std::string shown = ShownOnTerminal([] {
        Move(0, 0);
        Write(std::string(2000, ' '));
    });
    EXPECT_EQ(shown, "\x1b[H\x1b[J\x1b[25H");
}

// A write reports every byte it was given as written, on a terminal, where a
// byte may become several or none, as on a pipe.
TEST(PosixTablesAndLimitsTest, AWriteReportsEveryByteAsWritten) {
    const std::string shown = ShownOnTerminal([] {
        for (const std::string_view text :
             {std::string_view("plain"), std::string_view("\x01\xdb\xc2"),
              std::string_view("\x1b[31m")}) {
            console80::platform::DWORD written = 0;
            console80::platform::WriteConsoleA(
                console80::platform::GetStdHandle(console80::platform::STD_OUTPUT_HANDLE),
                text.data(), static_cast<console80::platform::DWORD>(text.size()), &written,
                nullptr);
            if (written != text.size()) std::_Exit(3);
        }
    });
    EXPECT_FALSE(shown.empty());
}

void Interrupted(int) {}

// A write into a full pipe that a signal interrupts, its handler installed
// without SA_RESTART, is taken up again: every byte arrives, once, in order.
TEST(PosixTablesAndLimitsTest, WritesInterruptedBySignalsStillSendEveryByte) {
    std::string text;
    for (int line = 0; text.size() < 1u << 20; ++line) text += std::to_string(line) + "\n";
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
        struct sigaction action {};
        action.sa_handler = Interrupted;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ::sigaction(SIGALRM, &action, nullptr);
        const itimerval every_millisecond{{0, 1000}, {0, 1000}};
        ::setitimer(ITIMER_REAL, &every_millisecond, nullptr);
        Write(text);
        const itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr);
        console80::platform::ExitProcess(0);
    }
    ::close(ends[1]);
    // Small reads with pauses between them keep the pipe full, so that the
    // writer blocks again and again, often at the start of a write, where a
    // signal ends the call with nothing written (EINTR) rather than with a
    // part. The pauses are the reader's own timing, not a wait.
    std::string received;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(ends[0], chunk, sizeof chunk);
        if (got > 0) {
            received.append(chunk, static_cast<std::size_t>(got));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(received.size(), text.size());
    EXPECT_TRUE(received == text) << "the bytes differ";
}

// A leap second, which a zone that counts them (right/UTC) shows as second
// 60, is given as second 59: a SYSTEMTIME's seconds run from 0 to 59.
TEST(PosixTablesAndLimitsTest, ALeapSecondIsGivenAsSecondFiftyNine) {
    if (::access("/usr/share/zoneinfo/right/UTC", R_OK) != 0) GTEST_SKIP() << "no right/UTC zone";
    const char* zone_before = std::getenv("TZ");
    const std::string kept = zone_before != nullptr ? zone_before : "";
    ::setenv("TZ", "right/UTC", 1);
    ::tzset();
    // The leap second at the end of 2016 lies a few dozen seconds past the
    // count of plain seconds to 2017, 1483228800.
    std::time_t leap = 0;
    for (std::time_t at = 1483228800; at < 1483228800 + 100 && leap == 0; ++at) {
        std::tm fields{};
        ::localtime_r(&at, &fields);
        if (fields.tm_sec == 60) leap = at;
    }
    console80::platform::SYSTEMTIME time{};
    using console80::platform::terminal::Zone;
    if (leap != 0) console80::platform::terminal::SystemTimeAt(leap, 0, Zone::kLocal, &time);
    if (zone_before != nullptr) {
        ::setenv("TZ", kept.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    ASSERT_NE(leap, 0) << "no second 60 in right/UTC at the end of 2016";
    EXPECT_EQ(time.wYear, 2016);
    EXPECT_EQ(time.wHour, 23);
    EXPECT_EQ(time.wMinute, 59);
    EXPECT_EQ(time.wSecond, 59);
}

// The time left is rounded up: a wait for what is left never ends before the
// deadline, and a deadline not yet reached never reads as 0. A deadline 10 s
// from now has a little less than 10,000 ms left, which rounds up to 10,000
// unless a whole millisecond passed between the two clock reads; of twenty
// tries, a busy machine leaves at least one that quick.
TEST(PosixTablesAndLimitsTest, TheTimeLeftBeforeADeadlineIsRoundedUpToAMillisecond) {
    int most = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        timespec deadline{};
        ::clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += 10;
        const int left = console80::platform::terminal::MillisecondsUntil(deadline);
        EXPECT_LE(left, 10000);
        most = left > most ? left : most;
    }
    EXPECT_EQ(most, 10000);

    timespec passed{};
    ::clock_gettime(CLOCK_MONOTONIC, &passed);
    passed.tv_sec -= 1;
    EXPECT_EQ(console80::platform::terminal::MillisecondsUntil(passed), 0);
}

// A deadline whose milliseconds carry into the next second is still a valid
// time: its nanoseconds stay below one second, and it lies that far ahead.
TEST(PosixTablesAndLimitsTest, ADeadlineCarriesItsMillisecondsIntoSeconds) {
    for (const console80::platform::DWORD milliseconds : {0u, 1u, 999u, 1000u, 1999u, 61001u}) {
        const timespec deadline = console80::platform::terminal::DeadlineAfter(milliseconds);
        EXPECT_GE(deadline.tv_nsec, 0L);
        EXPECT_LT(deadline.tv_nsec, 1000000000L) << milliseconds << " ms";
        const int left = console80::platform::terminal::MillisecondsUntil(deadline);
        EXPECT_LE(left, static_cast<int>(milliseconds)) << milliseconds << " ms";
        EXPECT_GE(left + 1000, static_cast<int>(milliseconds)) << milliseconds << " ms";
    }
}

}  // namespace
