// The Windows layer's clock, pause and command line on the real kernel
// functions (under Wine on Linux).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <console80/console.h>
#include "platform/platform.h"
#include "tests/support/bounded_command_line_cases.h"
#include "tests/support/windows_child.h"

namespace {

using console80::platform::SYSTEMTIME;

std::uint64_t Ticks(const SYSTEMTIME& time) {
    console80::platform::FILETIME ticks{};
    EXPECT_TRUE(console80::platform::SystemTimeToFileTime(&time, &ticks));
    return (static_cast<std::uint64_t>(ticks.dwHighDateTime) << 32) | ticks.dwLowDateTime;
}

TEST(WindowsClockTest, ConvertsDatesToTicksSince1601) {
    EXPECT_EQ(Ticks({1601, 1, 1, 1, 0, 0, 0, 0}), 0u);
    EXPECT_EQ(Ticks({2000, 1, 6, 1, 0, 0, 0, 0}), 125911584000000000u);
    EXPECT_EQ(Ticks({2000, 2, 2, 29, 12, 34, 56, 789}), 125963012967890000u);
    EXPECT_EQ(Ticks({30827, 12, 0, 31, 23, 59, 59, 999}) % 10000u, 0u);
}

// Ticks of 1970-01-01, where the C library's clock starts.
constexpr std::uint64_t unix_epoch_ticks = 116444736000000000u;

TEST(WindowsClockTest, ReadsTheSystemClockInUtc) {
    SYSTEMTIME utc{};
    const std::time_t before = std::time(nullptr);
    console80::platform::GetSystemTime(&utc);
    const std::time_t after = std::time(nullptr);
    const auto seconds = static_cast<std::time_t>((Ticks(utc) - unix_epoch_ticks) / 10000000u);
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

TEST(WindowsClockTest, LocalTimeIsUtcMovedByWholeQuarterHours) {
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    console80::platform::GetSystemTime(&utc);
    console80::platform::GetLocalTime(&local);
    EXPECT_LT(local.wMilliseconds, 1000);
    EXPECT_LT(local.wHour, 24);
    const auto utc_minutes = static_cast<long long>(Ticks(utc) / 600000000u);
    const auto local_minutes = static_cast<long long>(Ticks(local) / 600000000u);
    // Within a minute of a whole number of quarter hours, at most 14 hours away.
    const long long offset = local_minutes - utc_minutes;
    EXPECT_LE(offset > 0 ? offset : -offset, 14 * 60 + 1);
    const long long from_quarter = ((offset % 15) + 15) % 15;
    EXPECT_TRUE(from_quarter <= 1 || from_quarter == 14) << offset;
}

TEST(WindowsProcessTest, SleepLastsAtLeastItsTime) {
    const auto start = std::chrono::steady_clock::now();
    console80::platform::Sleep(60);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
}

std::string CommandLine(const std::string&) {
    static char line[32768];
    CopyCommandLine(line);
    return line;
}
const bool command_line = windows_child::Register("command_line", CommandLine);

TEST(WindowsProcessTest, TheCommandLineIsTheProgramAsStartedAndItsArguments) {
    const auto run = windows_child::Start("command_line", "one two", windows_child::Where::kPipes);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.report.find('"'), 0u) << run.report;
    EXPECT_NE(run.report.find("windows_clock_test.exe\" --child command_line plain \"one two\" "),
              std::string::npos)
        << run.report;
}

std::string BoundedCopies(const std::string&) { return bounded_command_line::Report(); }
const bool bounded_copies = windows_child::Register("bounded_copies", BoundedCopies);

// The system's own command line into targets of every size that matters: a
// short line, one longer than a common buffer, and the longest the system
// takes (32767 characters with the NUL).
TEST(WindowsProcessTest, CopyCommandLineBoundedKeepsToEveryTarget) {
    const auto short_run =
        windows_child::Start("bounded_copies", "one", windows_child::Where::kPipes);
    ASSERT_TRUE(short_run.finished);
    const std::uint32_t short_length = static_cast<std::uint32_t>(
        std::strtoul(short_run.report.c_str() + std::strlen("length "), nullptr, 10));
    EXPECT_EQ(short_run.report, bounded_command_line::Expected(short_length));
    // The rest of the line (the program, the case's words) is as long in every run.
    const std::uint32_t around = short_length - 3;
    for (const std::uint32_t length : {2000u, 32766u}) {
        const auto run = windows_child::Start("bounded_copies", std::string(length - around, 'x'),
                                              windows_child::Where::kPipes);
        ASSERT_TRUE(run.finished) << length;
        EXPECT_EQ(run.report, bounded_command_line::Expected(length));
    }
}

}  // namespace
