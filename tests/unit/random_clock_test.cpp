// The generator's sequences and the clock readings, on fixed clock records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <console80/console.h>
#include "tests/support/fake_platform.h"

namespace {

using fake::Op;
using console80::platform::SYSTEMTIME;

// Pins the generator's draws and the clock readings to known numbers by replacing the platform's
// two clocks with records that a test sets first. The generator keeps one state between calls, so
// a test chooses its starting point by setting the UTC clock and seeding from it, then draws.
// Either kind of draw moves that state one step on. Where a reading must come from one clock, the
// other is given a different time, so that a mix-up changes the result.
constexpr SYSTEMTIME AtMillisecond(console80::platform::WORD millisecond) {
    return SYSTEMTIME{2024, 2, 4, 29, 13, 14, 15, millisecond};
}

// Seeding is the only way to set the state; millisecond 1 gives the state at
// process start.
void SeedWithState(console80::platform::WORD state) {
    // The seed is read from the clock during the call, so the record has to be in place before it.
    fake::SetSystemTime(AtMillisecond(state));
    RandSeedFromClock();
}

// Puts the generator back to state 1 before each test, whatever draws or seeds an earlier test
// left behind.
class RandomClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        SeedWithState(1);
        // Drops the GetSystemTime call that seeding just made, since the last test counts such
        // calls and expects only its own. The generator's state outlives the reset.
        fake::Reset();
    }
};

std::vector<std::uint32_t> DrawBelow(std::uint32_t n, int count) {
    std::vector<std::uint32_t> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(RandBelow(n));
    }
    return values;
}

TEST(RandomStartTest, StateIsOneBeforeAnySeeding) {
    // Runs first in this binary's order and alone under ctest: nothing has
    // seeded the generator yet.
    EXPECT_EQ(RandNext(), 0xC00029E2u);
}

TEST_F(RandomClockTest, FiveStepsFromTheInitialState) {
    const std::uint32_t expected[] = {
        0xC00029E2u,  // 3,221,236,194
        0x83C823F6u,  // 2,210,931,702
        0x3A18BE87u,  //   974,700,167
        0x15E78471u,  //   367,494,257
        0x84CAE1DFu,  // 2,227,888,607
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(RandNext(), expected[i]) << "call " << i + 1;
    }
}

TEST_F(RandomClockTest, RandBelowSequencesFromTheInitialState) {
    struct Case {
        std::uint32_t n;
        std::vector<std::uint32_t> values;
    };
    // A result is the RandNext value modulo n: the first value, 3,221,236,194, gives 4 for n = 10,
    // 15 for n = 21 and 19 for n = 25.
    const Case cases[] = {
        {10, {4, 2, 7, 7, 7, 0, 8, 8, 3, 4, 6, 7}},
        {21, {15, 0, 14, 11, 14, 9, 4, 15, 6, 17, 8, 9}},
        {25, {19, 2, 17, 7, 7, 15, 8, 23, 23, 19, 16, 2}},
    };
    for (const Case& c : cases) {
        SeedWithState(1);
        EXPECT_EQ(DrawBelow(c.n, 12), c.values) << "n = " << c.n;
    }
}

TEST_F(RandomClockTest, EveryRandBelowAdvancesTheStateByOneStep) {
    struct Case {
        std::uint32_t n;
        std::uint32_t result;
    };
    // n = 0 would divide by zero; it gives 0 and still draws.
    const Case cases[] = {{1, 0}, {0, 0}, {0xFFFFFFFFu, 0xC00029E2u}};
    // With n = 0xFFFFFFFF the remainder leaves the first value whole. The RandNext after it must
    // give the second value of the sequence, so a RandBelow that drew twice, or skipped the draw
    // for n = 0 or 1, would fail.
    for (const Case& c : cases) {
        SeedWithState(1);
        EXPECT_EQ(RandBelow(c.n), c.result) << "n = " << c.n;
        EXPECT_EQ(RandNext(), 0x83C823F6u) << "the second value follows, n = " << c.n;
    }
}

TEST_F(RandomClockTest, SeedingSetsTheStateToTheUtcMillisecond) {
    struct Case {
        console80::platform::WORD millisecond;
        std::uint32_t first;
    };
    const Case cases[] = {{0, 0xC300269Eu}, {1, 0xC00029E2u}, {999, 0x0E0CE4EFu}};
    for (const Case& c : cases) {
        // Moves the state off the previous seed, so that seeding has to replace the state and not
        // build on it.
        RandNext();
        // The local clock reads differently: only the UTC reading may count.
        fake::SetLocalTime(AtMillisecond(500));
        SeedWithState(c.millisecond);
        EXPECT_EQ(RandNext(), c.first) << "millisecond " << c.millisecond;
    }
}

TEST_F(RandomClockTest, SeedingUsesNothingButTheMillisecond) {
    fake::SetSystemTime(SYSTEMTIME{1999, 12, 5, 31, 23, 59, 59, 999});
    RandSeedFromClock();
    const std::uint32_t first = RandNext();
    fake::SetSystemTime(SYSTEMTIME{2031, 7, 2, 15, 4, 5, 6, 999});
    RandSeedFromClock();
    EXPECT_EQ(RandNext(), first);
}

TEST_F(RandomClockTest, MsSinceMidnightReadsTheLocalClock) {
    struct Case {
        console80::platform::WORD hour, minute, second, millisecond;
        std::uint32_t expected;
    };
    // 12:34:56.789 is 43,200,000 + 2,040,000 + 56,000 + 789 = 45,296,789. The last row is the
    // largest result a day can give.
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {0, 0, 0, 1, 1},
        {12, 34, 56, 789, 45'296'789},
        {23, 59, 59, 999, 86'399'999},
    };
    // Read by mistake, this UTC time would give 25,627,007, which no row expects.
    fake::SetSystemTime(SYSTEMTIME{2000, 1, 6, 1, 7, 7, 7, 7});
    for (const Case& c : cases) {
        fake::SetLocalTime(SYSTEMTIME{2000, 1, 6, 1, c.hour, c.minute, c.second, c.millisecond});
        EXPECT_EQ(MsSinceMidnight(), c.expected)
            << c.hour << ':' << c.minute << ':' << c.second << '.' << c.millisecond;
    }
}

TEST_F(RandomClockTest, LocalTimeTicksStoresTheLocalDateLowHalfFirst) {
    struct Case {
        SYSTEMTIME local;
        std::uint64_t expected;
    };
    // Ticks are 100 ns units counted from the start of 1601, so one millisecond is 10,000. The
    // last row adds 45,296,789 ms, or 452,967,890,000 ticks, to midnight of the same day.
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1601, 1, 1, 1, 0, 0, 0, 1}, 10'000},
        {{2000, 1, 6, 1, 0, 0, 0, 0}, 125'911'584'000'000'000},
        {{2000, 1, 6, 1, 12, 34, 56, 789}, 125'911'584'000'000'000 + 452'967'890'000},
    };
    fake::SetSystemTime(SYSTEMTIME{1980, 6, 0, 15, 3, 3, 3, 3});
    for (const Case& c : cases) {
        fake::SetLocalTime(c.local);
        // A filled target shows that both halves are written, even in the row whose result is 0.
        std::uint64_t target = 0xDEADBEEFDEADBEEFu;
        LocalTimeTicks(&target);
        EXPECT_EQ(target, c.expected) << c.local.wYear;
    }

    fake::SetLocalTime(SYSTEMTIME{2000, 1, 6, 1, 0, 0, 0, 0});
    std::uint64_t target = 0;
    LocalTimeTicks(&target);
    unsigned char bytes[8];
    // Comparing raw bytes fixes the order in storage, which the comparison of whole values above
    // can't show.
    std::memcpy(bytes, &target, sizeof bytes);
    const unsigned char expected_bytes[8] = {0x00, 0x40, 0x6D, 0x25, 0xEB, 0x53, 0xBF, 0x01};
    EXPECT_EQ(std::memcmp(bytes, expected_bytes, sizeof bytes), 0)
        << "0x256D4000 in the first four bytes, 0x01BF53EB in the next four";
}

TEST_F(RandomClockTest, NeitherGeneratorNorClockTouchesTheConsole) {
    RandNext();
    RandBelow(7);
    RandSeedFromClock();
    MsSinceMidnight();
    std::uint64_t ticks = 0;
    LocalTimeTicks(&ticks);
    for (const fake::Call& call : fake::Calls()) {
        EXPECT_NE(call.op, Op::GetStdHandle);
        EXPECT_NE(call.op, Op::WriteConsole);
        EXPECT_NE(call.op, Op::SetCursorPosition);
    }
    EXPECT_EQ(console_state.initialised, 0);
    // One UTC reading comes from seeding; the two local ones come from MsSinceMidnight and
    // LocalTimeTicks, and only the latter converts its reading to a file time.
    EXPECT_EQ(fake::CallsOf(Op::GetSystemTime).size(), 1u);
    EXPECT_EQ(fake::CallsOf(Op::GetLocalTime).size(), 2u);
    EXPECT_EQ(fake::CallsOf(Op::SystemTimeToFileTime).size(), 1u);
}

}  // namespace
