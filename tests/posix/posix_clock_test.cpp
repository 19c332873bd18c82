// The POSIX layer's clock, calendar conversion and command line, against the
// system's own clock and an independent calendar computation.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/internal.h"
#include "target_command.h"
#include "test_environment.h"
#include "tests/support/bounded_command_line_cases.h"

namespace {

using console80::platform::SYSTEMTIME;
using console80::platform::DWORD;

constexpr char print_command_line_variable[] = "POSIX_CLOCK_TEST_PRINT_COMMAND_LINE";
constexpr char report_bounded_copies_variable[] = "POSIX_CLOCK_TEST_REPORT_BOUNDED_COPIES";

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

// The tick count of a date by the standard library's calendar.
std::uint64_t ChronoTicks(const SYSTEMTIME& time) {
    using namespace std::chrono;
    const sys_days date{year{time.wYear} / month{time.wMonth} / day{time.wDay}};
    const auto since_1601 = date - sys_days{year{1601} / January / 1} + hours{time.wHour} +
                            minutes{time.wMinute} + seconds{time.wSecond} +
                            milliseconds{time.wMilliseconds};
    return static_cast<std::uint64_t>(duration_cast<Ticks>(since_1601).count());
}

unsigned ChronoDayOfWeek(const SYSTEMTIME& time) {
    using namespace std::chrono;
    const sys_days date{year{time.wYear} / month{time.wMonth} / day{time.wDay}};
    return weekday{date}.c_encoding();
}

std::uint64_t Joined(const console80::platform::FILETIME& ticks) {
    return (static_cast<std::uint64_t>(ticks.dwHighDateTime) << 32) | ticks.dwLowDateTime;
}

struct Conversion {
    bool converted;
    std::uint64_t ticks;
};

Conversion Convert(const SYSTEMTIME& time) {
    console80::platform::FILETIME ticks{0xAAAAAAAAu, 0xAAAAAAAAu};
    const bool converted = console80::platform::SystemTimeToFileTime(&time, &ticks) != 0;
    return {converted, Joined(ticks)};
}

std::string Show(const SYSTEMTIME& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth,
                  t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    return text;
}

TEST(SystemTimeToFileTimeTest, AgreesWithTheStandardCalendar) {
    const SYSTEMTIME dates[] = {
        {1601, 1, 1, 1, 0, 0, 0, 0},        {1601, 1, 1, 1, 0, 0, 0, 1},
        {1601, 12, 1, 31, 23, 59, 59, 999}, {1604, 2, 0, 29, 12, 0, 0, 0},
        {1700, 2, 0, 28, 0, 0, 0, 0},       {1700, 3, 0, 1, 0, 0, 0, 0},
        {1900, 2, 0, 28, 0, 0, 0, 0},       {1900, 3, 0, 1, 0, 0, 0, 0},
        {1970, 1, 0, 1, 0, 0, 0, 0},        {2000, 1, 0, 1, 0, 0, 0, 0},
        {2000, 2, 0, 29, 6, 30, 15, 250},   {2000, 3, 0, 1, 0, 0, 0, 0},
        {2024, 12, 0, 31, 23, 59, 59, 999}, {2100, 2, 0, 28, 23, 59, 59, 999},
        {2100, 3, 0, 1, 0, 0, 0, 0},        {2400, 2, 0, 29, 0, 0, 0, 0},
        {9999, 12, 0, 31, 23, 59, 59, 999}, {30827, 12, 0, 31, 23, 59, 59, 999},
    };
    for (const SYSTEMTIME& date : dates) {
        const Conversion result = Convert(date);
        EXPECT_TRUE(result.converted) << Show(date);
        EXPECT_EQ(result.ticks, ChronoTicks(date)) << Show(date);
        EXPECT_EQ(result.ticks % 10'000, 0u) << Show(date);
    }
    EXPECT_EQ(Convert({2000, 1, 6, 1, 0, 0, 0, 0}).ticks, 125'911'584'000'000'000u);
}

TEST(SystemTimeToFileTimeTest, TakesTheDateAsItStandsWhateverItsDayOfWeek) {
    for (console80::platform::WORD day_of_week = 0; day_of_week < 7; ++day_of_week) {
        const SYSTEMTIME date{2000, 1, day_of_week, 1, 0, 0, 0, 0};
        EXPECT_EQ(Convert(date).ticks, 125'911'584'000'000'000u) << day_of_week;
    }
}

TEST(SystemTimeToFileTimeTest, RefusesDatesThatDoNotExist) {
    const SYSTEMTIME dates[] = {
        {1600, 12, 0, 31, 23, 59, 59, 999}, {2000, 0, 0, 1, 0, 0, 0, 0},
        {2000, 13, 0, 1, 0, 0, 0, 0},       {2000, 1, 0, 0, 0, 0, 0, 0},
        {2000, 1, 0, 32, 0, 0, 0, 0},       {2000, 2, 0, 30, 0, 0, 0, 0},
        {1900, 2, 0, 29, 0, 0, 0, 0},       {2100, 2, 0, 29, 0, 0, 0, 0},
        {2023, 2, 0, 29, 0, 0, 0, 0},       {2000, 4, 0, 31, 0, 0, 0, 0},
        {2000, 1, 0, 1, 24, 0, 0, 0},       {2000, 1, 0, 1, 0, 60, 0, 0},
        {2000, 1, 0, 1, 0, 0, 60, 0},       {2000, 1, 0, 1, 0, 0, 0, 1000},
        {30828, 1, 0, 1, 0, 0, 0, 0},
    };
    for (const SYSTEMTIME& date : dates) {
        EXPECT_FALSE(Convert(date).converted) << Show(date);
    }
}

void ExpectFieldsInRange(const SYSTEMTIME& t, const char* which) {
    SCOPED_TRACE(std::string(which) + " " + Show(t));
    EXPECT_GE(t.wYear, 1970);
    EXPECT_GE(t.wMonth, 1);
    EXPECT_LE(t.wMonth, 12);
    EXPECT_GE(t.wDay, 1);
    EXPECT_LE(t.wDay, 31);
    EXPECT_LE(t.wHour, 23);
    EXPECT_LE(t.wMinute, 59);
    EXPECT_LE(t.wSecond, 59);
    EXPECT_LE(t.wMilliseconds, 999);
    EXPECT_TRUE(Convert(t).converted);
    EXPECT_EQ(t.wDayOfWeek, ChronoDayOfWeek(t));
}

std::int64_t UnixSecondsAsTicks(std::time_t seconds) {
    constexpr std::int64_t seconds_1601_to_1970 = 11'644'473'600;
    return (static_cast<std::int64_t>(seconds) + seconds_1601_to_1970) * 10'000'000;
}

// A reading of the same clock that the layer reads, as ticks; time() would not
// do, since it may lag that clock by a few milliseconds. The layer keeps whole
// milliseconds, so a reading taken before it counts from the millisecond.
timespec RealTimeNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}
std::int64_t TicksAtMillisecond(const timespec& moment) {
    return UnixSecondsAsTicks(moment.tv_sec) + moment.tv_nsec / 1'000'000 * 10'000;
}
std::int64_t TicksAt(const timespec& moment) {
    return UnixSecondsAsTicks(moment.tv_sec) + moment.tv_nsec / 100;
}

TEST(PosixClockTest, ReadsTheSystemClockInUtcAndInLocalTime) {
    // Fixed-offset zones need no zone database; the last one is the machine's own.
    const char* const zones[] = {"UTC0", "XYZ-5:45", "ABC+11", "DEF-14", nullptr};
    const char* const original = std::getenv("TZ");
    const std::string machine_zone = original != nullptr ? original : "";
    for (const char* zone : zones) {
        if (zone != nullptr) {
            ::setenv("TZ", zone, 1);
        } else if (original != nullptr) {
            ::setenv("TZ", machine_zone.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
        SCOPED_TRACE(zone != nullptr ? zone : "the machine's zone");

        const timespec before = RealTimeNow();
        SYSTEMTIME utc{};
        SYSTEMTIME local{};
        console80::platform::GetSystemTime(&utc);
        console80::platform::GetLocalTime(&local);
        const timespec after = RealTimeNow();

        ExpectFieldsInRange(utc, "UTC");
        ExpectFieldsInRange(local, "local");

        const auto utc_ticks = static_cast<std::int64_t>(Convert(utc).ticks);
        EXPECT_GE(utc_ticks, TicksAtMillisecond(before));
        EXPECT_LE(utc_ticks, TicksAt(after));

        std::tm fields{};
        ::localtime_r(&after.tv_sec, &fields);
        const std::int64_t offset = static_cast<std::int64_t>(fields.tm_gmtoff) * 10'000'000;
        const auto local_ticks = static_cast<std::int64_t>(Convert(local).ticks);
        // The two readings are a moment apart; a second is far more than that.
        EXPECT_LE(std::llabs(local_ticks - utc_ticks - offset), 10'000'000)
            << "zone offset " << fields.tm_gmtoff << " s";
    }
}

// A 32-bit time_t ends on 2038-01-19; the build gives 32-bit targets a 64-bit one.
static_assert(sizeof(std::time_t) >= 8, "a 32-bit time_t breaks the clock in January 2038");

// Sets TZ for the test's span and puts the one before back.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        const char* original = std::getenv("TZ");
        had_zone_ = original != nullptr;
        if (had_zone_) original_ = original;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedZone() {
        if (had_zone_) {
            ::setenv("TZ", original_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    bool had_zone_ = false;
    std::string original_;
};

TEST(PosixClockTest, BreaksDownAMomentAfter2038) {
    // 2040-02-29 12:34:56.789 UTC, a Wednesday: 2214131696 s since 1970.
    const std::time_t seconds = 2'214'131'696;
    const long nanoseconds = 789'000'000;
    const ScopedZone zone("XYZ-5:45");
    struct Case {
        console80::platform::terminal::Zone zone;
        SYSTEMTIME expected;
    };
    const Case cases[] = {
        {console80::platform::terminal::Zone::kUtc, {2040, 2, 3, 29, 12, 34, 56, 789}},
        {console80::platform::terminal::Zone::kLocal, {2040, 2, 3, 29, 18, 19, 56, 789}},
    };
    for (const Case& c : cases) {
        SYSTEMTIME time{};
        console80::platform::terminal::SystemTimeAt(seconds, nanoseconds, c.zone, &time);
        EXPECT_EQ(Show(time), Show(c.expected));
        EXPECT_EQ(time.wDayOfWeek, c.expected.wDayOfWeek) << Show(c.expected);
    }
    SYSTEMTIME utc{};
    console80::platform::terminal::SystemTimeAt(seconds, nanoseconds,
                                                console80::platform::terminal::Zone::kUtc, &utc);
    EXPECT_EQ(static_cast<std::int64_t>(Convert(utc).ticks),
              UnixSecondsAsTicks(seconds) + nanoseconds / 100);
}

// ------------------------------------------------------------ Deadlines

std::string ShowMoment(const timespec& moment) {
    return std::to_string(moment.tv_sec) + " s " + std::to_string(moment.tv_nsec) + " ns";
}

// A deadline is the moment plus the milliseconds, its nanoseconds always
// within a second; nothing is lost to rounding, up to the largest count.
TEST(PosixDeadlineTest, ADeadlineIsTheMomentPlusTheMilliseconds) {
    struct Case {
        timespec now;
        DWORD milliseconds;
        timespec deadline;
    };
    const Case cases[] = {
        {{5, 0}, 0, {5, 0}},
        {{5, 0}, 1, {5, 1'000'000}},
        {{5, 0}, 999, {5, 999'000'000}},
        {{5, 0}, 1000, {6, 0}},
        {{5, 0}, 1001, {6, 1'000'000}},
        {{5, 1'000'000}, 999, {6, 0}},  // the nanoseconds reach a second exactly
        {{5, 999'999'999}, 1, {6, 999'999}},
        {{5, 500'000'000}, 1500, {7, 0}},
        {{5, 999'000'001}, 999, {6, 998'000'001}},
        {{0, 0}, 0xFFFFFFFFu, {4'294'967, 295'000'000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ShowMoment(c.now) + " + " + std::to_string(c.milliseconds) + " ms");
        EXPECT_EQ(ShowMoment(console80::platform::terminal::DeadlineFrom(c.now, c.milliseconds)),
                  ShowMoment(c.deadline));
    }
}

// The time left, for poll: rounded up, so that a wait never ends before its
// deadline; 0 once the deadline has come or passed; INT_MAX at most.
TEST(PosixDeadlineTest, TheTimeLeftIsRoundedUpToWholeMilliseconds) {
    struct Case {
        timespec now;
        timespec deadline;
        int left_ms;
    };
    const Case cases[] = {
        {{5, 0}, {5, 0}, 0},
        {{5, 1}, {5, 0}, 0},
        {{6, 0}, {5, 999'999'999}, 0},
        {{5, 0}, {5, 1}, 1},
        {{5, 0}, {5, 999'999}, 1},
        {{5, 0}, {5, 1'000'000}, 1},
        {{5, 0}, {5, 1'000'001}, 2},
        {{5, 999'999'999}, {6, 0}, 1},
        {{5, 500'000'000}, {6, 500'000'000}, 1000},
        {{5, 999'000'000}, {7, 0}, 1001},
        {{0, 0}, {2'147'483, 647'000'000}, 2'147'483'647},
        {{0, 0}, {4'294'967, 295'000'000}, 2'147'483'647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ShowMoment(c.now) + " to " + ShowMoment(c.deadline));
        EXPECT_EQ(console80::platform::terminal::MillisecondsBetween(c.now, c.deadline), c.left_ms);
    }
}

// The two together on the monotonic clock: a deadline after N ms leaves N ms
// at most, and one a minute away is not reached at once.
TEST(PosixDeadlineTest, ADeadlineOnTheClockLeavesItsTimeAtMost) {
    for (const DWORD milliseconds : {0u, 1u, 999u, 1000u, 60'000u}) {
        SCOPED_TRACE(milliseconds);
        const timespec deadline = console80::platform::terminal::DeadlineAfter(milliseconds);
        const int left = console80::platform::terminal::MillisecondsUntil(deadline);
        EXPECT_LE(left, static_cast<int>(milliseconds));
        EXPECT_GE(left, 0);
        if (milliseconds == 60'000u) {
            EXPECT_GT(left, 0);
        }
    }
}

// ------------------------------------------------------------ Command line

struct ChildResult {
    std::string output;
    int status = -1;
};

// An emulator gives the program the path it was started with as its name;
// only a direct start chooses the name.
bool NameIsChosen() { return test_support::EmulatorWords().empty(); }

// Runs this test binary again with the given argument vector (argv[0] first,
// the program name where it can be chosen); the child only prints what
// GetCommandLineA gives it, or with the second variable the report of its
// bounded copies.
ChildResult RunSelfWith(const std::vector<std::string>& args,
                        const char* variable = print_command_line_variable) {
    std::vector<std::string> command = args;
    std::string program = "/proc/self/exe";
    if (!NameIsChosen()) {
        command =
            test_support::TargetCommand(POSIX_CLOCK_TEST_PATH, {args.begin() + 1, args.end()});
        program = command.front();
    }
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::setenv(variable, "1", 1);
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::unsetenv(variable);
    ::close(pipe_ends[1]);
    ChildResult result;
    char chunk[4096];
    ssize_t got;
    while ((got = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0) {
        result.output.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(pipe_ends[0]);
    ::waitpid(pid, &result.status, 0);
    return result;
}

TEST(GetCommandLineTest, GivesTheProgramNameAndTheArgumentsJoined) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {{"posix_clock_test"}, "posix_clock_test"},
        {{"/some/dir/prog"}, "/some/dir/prog"},
        {{"prog", "one"}, "prog one"},
        {{"prog", "one", "two", "3"}, "prog one two 3"},
        {{"prog", "two words"}, "prog \"two words\""},
        {{"prog", "tab\there"}, "prog \"tab\there\""},
        {{"prog", ""}, "prog \"\""},
        {{"prog", "\xE9t\xE9"}, "prog \xE9t\xE9"},
        // A program started with an empty name (execve allows it) still has
        // its arguments apart from it.
        {{"", "one"}, "\"\" one"},
        {{""}, "\"\""},
    };
    for (const Case& c : cases) {
        if (c.args[0].empty() && !NameIsChosen()) {
            continue;  // the emulator gives the program's path as its name
        }
        const ChildResult child = RunSelfWith(c.args);
        const std::string name = NameIsChosen() ? c.args[0] : POSIX_CLOCK_TEST_PATH;
        const std::string expected =
            c.args[0].empty() ? c.expected : name + c.expected.substr(c.args[0].size());
        ASSERT_TRUE(WIFEXITED(child.status)) << expected;
        EXPECT_EQ(WEXITSTATUS(child.status), 0) << expected;
        EXPECT_EQ(child.output, expected);
    }
}

// The command line as the program's own name and arguments make it, cut at
// the layer's limit, and CopyCommandLineBounded on it: a line shorter than the
// targets, one longer, one of exactly the limit and one past it.
TEST(CopyCommandLineBoundedTest, KeepsToEveryTargetOnTheProcesssOwnLine) {
    const std::string name = NameIsChosen() ? "prog" : POSIX_CLOCK_TEST_PATH;
    const std::uint32_t limit = CONSOLE80_COMMAND_LINE_MAX;
    // The argument that brings the line (the name, a blank, the argument) to a length.
    auto argument_for = [&](std::uint32_t length) {
        return std::string(length - name.size() - 1, 'x');
    };
    struct Case {
        std::vector<std::string> args;
        std::uint32_t length;  // of the line the layer gives
    };
    const Case cases[] = {
        {{"prog", "one", "two"}, static_cast<std::uint32_t>(name.size()) + 8},
        {{"prog", argument_for(5000)}, 5000},
        {{"prog", argument_for(limit - 1)}, limit - 1},
        {{"prog", argument_for(limit)}, limit},
        {{"prog", argument_for(limit + 1)}, limit},
        {{"prog", argument_for(40000)}, limit},
    };
    for (const Case& c : cases) {
        const ChildResult child = RunSelfWith(c.args, report_bounded_copies_variable);
        ASSERT_TRUE(WIFEXITED(child.status)) << c.length;
        EXPECT_EQ(WEXITSTATUS(child.status), 0) << c.length;
        EXPECT_EQ(child.output, bounded_command_line::Expected(c.length));
    }
}

void WriteOut(const char* line, std::size_t length) {
    while (length > 0) {
        const ssize_t done = ::write(STDOUT_FILENO, line, length);
        if (done <= 0) break;
        line += done;
        length -= static_cast<std::size_t>(done);
    }
}

void PrintCommandLine() {
    const char* line = console80::platform::GetCommandLineA();
    WriteOut(line, std::strlen(line));
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv(print_command_line_variable) != nullptr) {
        PrintCommandLine();
        return 0;
    }
    if (std::getenv(report_bounded_copies_variable) != nullptr) {
        const std::string report = bounded_command_line::Report();
        WriteOut(report.data(), report.size());
        return 0;
    }
    test_support::UseTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
