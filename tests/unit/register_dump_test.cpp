// The register dump: its exact 174 bytes and what it leaves on the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include <console80/console.h>
#include "tests/support/fake_platform.h"

namespace {

// Compares the text of a register dump, byte for byte, with lines written out in full, then checks
// how dumps sit on the screen. Most tests go through a helper that resets the fake platform, shows
// one snapshot and returns the output, so what they see belongs to that dump alone. The expected
// text gets its line ends from a second helper, which keeps the framing in one place. The last two
// tests call the dump directly, because they need what was written before it to stay on the
// screen.
std::string Dump(const RegisterSnapshot& snapshot) {
    fake::Reset();
    ShowRegisters(snapshot);
    return fake::Output();
}

// The three lines framed as the dump frames them.
std::string Framed(const std::string& first, const std::string& second, const std::string& third) {
    // The leading line end closes whatever line the cursor is on; the doubled one at the end
    // leaves an empty line below the dump.
    return "\r\n" + first + "\r\n" + second + "\r\n" + third + "\r\n\r\n";
}

TEST(ShowRegistersTest, AllZerosShowEightZeroDigitsAndFourZeroFlags) {
    EXPECT_EQ(Dump({}), Framed("  EAX=00000000  EBX=00000000  ECX=00000000  EDX=00000000",
                               "  ESI=00000000  EDI=00000000  EBP=00000000  ESP=00000000",
                               "  EIP=00000000  EFL=00000000  CF=0  SF=0  ZF=0  OF=0"));
}

TEST(ShowRegistersTest, AllOnesShowEightFsAndFourSetFlags) {
    const std::uint32_t ones = 0xFFFFFFFF;
    EXPECT_EQ(Dump({ones, ones, ones, ones, ones, ones, ones, ones, ones, ones}),
              Framed("  EAX=FFFFFFFF  EBX=FFFFFFFF  ECX=FFFFFFFF  EDX=FFFFFFFF",
                     "  ESI=FFFFFFFF  EDI=FFFFFFFF  EBP=FFFFFFFF  ESP=FFFFFFFF",
                     "  EIP=FFFFFFFF  EFL=FFFFFFFF  CF=1  SF=1  ZF=1  OF=1"));
}

TEST(ShowRegistersTest, EveryValueStandsUnderItsOwnLabel) {
    // The initialiser is positional, in the order EAX, EBX, ECX, EDX, ESI, EDI, EBP, ESP, EIP,
    // EFL, so distinct values expose swapped fields. 0x897 has bits 0, 7 and 11 set but not bit 6,
    // hence ZF=0 among three ones.
    const RegisterSnapshot snapshot{0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555,
                                    0x66666666, 0x77777777, 0x88888888, 0x0000ABCD, 0x00000897};
    EXPECT_EQ(Dump(snapshot), Framed("  EAX=11111111  EBX=22222222  ECX=33333333  EDX=44444444",
                                     "  ESI=55555555  EDI=66666666  EBP=77777777  ESP=88888888",
                                     "  EIP=0000ABCD  EFL=00000897  CF=1  SF=1  ZF=0  OF=1"));
}

TEST(ShowRegistersTest, ValuesAreNeitherShortenedNorSigned) {
    // 1 must be padded to eight digits, and 0xFFFFFFFA must not turn into -6.
    const RegisterSnapshot snapshot{1, 0xFFFFFFFA, 0x00ABCDEF, 0x80000000, 0x10, 0, 0, 0, 0, 0};
    EXPECT_EQ(Dump(snapshot), Framed("  EAX=00000001  EBX=FFFFFFFA  ECX=00ABCDEF  EDX=80000000",
                                     "  ESI=00000010  EDI=00000000  EBP=00000000  ESP=00000000",
                                     "  EIP=00000000  EFL=00000000  CF=0  SF=0  ZF=0  OF=0"));
}

// One EFL value and the whole third line it gives, so a row checks the hexadecimal value along
// with the four digits taken from it.
struct FlagRow {
    std::uint32_t flags;
    const char* third_line;
};

TEST(ShowRegistersTest, FlagDigitsComeFromBitsZeroSevenSixAndEleven) {
    const FlagRow rows[] = {
        {0x00000001, "  EIP=00000000  EFL=00000001  CF=1  SF=0  ZF=0  OF=0"},
        {0x00000080, "  EIP=00000000  EFL=00000080  CF=0  SF=1  ZF=0  OF=0"},
        {0x00000040, "  EIP=00000000  EFL=00000040  CF=0  SF=0  ZF=1  OF=0"},
        {0x00000800, "  EIP=00000000  EFL=00000800  CF=0  SF=0  ZF=0  OF=1"},
        // PF and AF show only inside the value.
        {0x00000014, "  EIP=00000000  EFL=00000014  CF=0  SF=0  ZF=0  OF=0"},
        // Every bit but the four shown.
        {0xFFFFF73E, "  EIP=00000000  EFL=FFFFF73E  CF=0  SF=0  ZF=0  OF=0"},
    };
    const std::string zeros_line_1 = "  EAX=00000000  EBX=00000000  ECX=00000000  EDX=00000000";
    const std::string zeros_line_2 = "  ESI=00000000  EDI=00000000  EBP=00000000  ESP=00000000";
    for (const FlagRow& row : rows) {
        // All other registers stay zero, so the first two lines are the same for every row.
        RegisterSnapshot snapshot{};
        snapshot.EFL = row.flags;
        EXPECT_EQ(Dump(snapshot), Framed(zeros_line_1, zeros_line_2, row.third_line));
    }
}

TEST(ShowRegistersTest, IsAlways174BytesToTheOutputHandle) {
    // The fixed seed repeats the same 200 snapshots in every run, so a failure can be reproduced.
    std::mt19937 random(174);
    const auto next = [&random] { return static_cast<std::uint32_t>(random()); };
    for (int run = 0; run < 200; ++run) {
        const RegisterSnapshot snapshot{next(), next(), next(), next(), next(),
                                        next(), next(), next(), next(), next()};
        // The first two lines have 56 characters each and the third 52, which makes 164; the five
        // line ends add 10. No register value may change that sum.
        EXPECT_EQ(Dump(snapshot).size(), 174u);
        // Dump resets the record first, so these are the writes of this run only.
        for (const fake::Call& write : fake::CallsOf(fake::Op::WriteConsole)) {
            EXPECT_EQ(write.handle, fake::output_handle);
        }
    }
}

// On the screen: an empty line above the first dump, two between dumps in a
// row and one below the last.
TEST(ShowRegistersTest, TwoDumpsInARowStandTwoEmptyLinesApart) {
    // Reset once for both dumps: the Dump helper would wipe the first before showing the second.
    fake::Reset();
    const RegisterSnapshot snapshot{1, 2, 3, 4, 5, 6, 7, 8, 9, 0x41};
    ShowRegisters(snapshot);
    ShowRegisters(snapshot);
    const fake::Screen& screen = fake::TheScreen();
    const std::string lines[] = {
        "",
        "  EAX=00000001  EBX=00000002  ECX=00000003  EDX=00000004",
        "  ESI=00000005  EDI=00000006  EBP=00000007  ESP=00000008",
        "  EIP=00000009  EFL=00000041  CF=1  SF=0  ZF=1  OF=0",
        "",
        "",
        "  EAX=00000001  EBX=00000002  ECX=00000003  EDX=00000004",
        "  ESI=00000005  EDI=00000006  EBP=00000007  ESP=00000008",
        "  EIP=00000009  EFL=00000041  CF=1  SF=0  ZF=1  OF=0",
        "",
    };
    // The first dump leaves the cursor on row 5. The second one's leading line end leaves that row
    // empty too, below the empty row 4, and its text starts on row 6.
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(screen.Row(row), lines[row]) << "row " << row;
    }
    EXPECT_EQ(screen.Cursor().Y, 10);
    EXPECT_EQ(screen.Cursor().X, 0);
}

// A dump ends the line the cursor stands on instead of running into it.
TEST(ShowRegistersTest, StartsOnTheLineAfterTextAlreadyWritten) {
    fake::Reset();
    PutText("before");
    ShowRegisters({});
    // Here the leading line end only closes the line of "before", so the registers follow on row 1
    // with no empty line between.
    EXPECT_EQ(fake::TheScreen().Row(0), "before");
    EXPECT_EQ(fake::TheScreen().Row(1), "  EAX=00000000  EBX=00000000  ECX=00000000  EDX=00000000");
}

}  // namespace
