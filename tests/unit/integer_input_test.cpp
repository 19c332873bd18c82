// Integer input through the console double: the value, the success indicator
// and the message a typed line gets, and where the message lands.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <console80/console.h>
#include "tests/support/fake_platform.h"

namespace {

using fake::Op;

// Checks a digit test at compile time, then drives ReadSigned and ReadHex32 through a scripted
// console. A test queues keys with fake::WillType, calls a reader, and compares the result with
// what the fake recorded: its output, its screen and its list of calls. All of that is shared
// state, so it is reset before each test and again before each row of a table.
static_assert(IsDecimalDigit('0'));
static_assert(IsDecimalDigit('5'));
static_assert(IsDecimalDigit('9'));
// '/' (0x2F) and ':' (0x3A) are the direct neighbours of '0' and '9', so a range off by one at
// either end stops the build.
static_assert(!IsDecimalDigit('/'));
static_assert(!IsDecimalDigit(':'));
static_assert(!IsDecimalDigit('\0'));
static_assert(!IsDecimalDigit('\xB0'));  // '0' with the top bit set
static_assert(!IsDecimalDigit(' '));

// The line end belongs to the expected text because fake::Output() gives the writes joined,
// although the message and its line end are written separately.
constexpr char invalid[] = " <invalid integer>\r\n";
constexpr char overflow[] = " <32-bit integer overflow>\r\n";

class IntegerInputTest : public ::testing::Test {
protected:
    void SetUp() override { fake::Reset(); }
};

TEST_F(IntegerInputTest, ReadSignedByTypedLine) {
    struct Case {
        std::string typed;
        std::int32_t value;
        bool valid;
        std::string written;
    };
    const std::string zeros(31, '0');
    // Blanks before the number are skipped, a tab is not, and parsing stops at the first character
    // that is no digit. A '+' without a digit directly after it is rejected, while a lone '-'
    // counts as a valid 0. Overflow goes by value, not by length: 31 zeros before 2147483647 still
    // fit, and the negative side reaches one further, to -2147483648.
    const Case cases[] = {
        {"", 0, true, ""},
        {"0", 0, true, ""},
        {"-0", 0, true, ""},
        {"+0", 0, true, ""},
        {"  42", 42, true, ""},
        {"-7", -7, true, ""},
        {"+7", 7, true, ""},
        {"+", 0, false, invalid},
        {"+x", 0, false, invalid},
        {"+-5", 0, false, invalid},
        {"+ 5", 0, false, invalid},
        {"  +", 0, false, invalid},
        {"-", 0, true, ""},
        {"-x", 0, true, ""},
        {"--5", 0, true, ""},
        {"-+5", 0, true, ""},
        {"- 5", 0, true, ""},
        {"x", 0, true, ""},
        {"\t5", 0, true, ""},
        {"12ab", 12, true, ""},
        {"1 2", 1, true, ""},
        {" ", 0, true, ""},
        {std::string(80, ' '), 0, true, ""},
        {"2147483647", 2147483647, true, ""},
        {"+2147483647", 2147483647, true, ""},
        {"2147483648", 0, false, overflow},
        {"+2147483648", 0, false, overflow},
        {"-2147483647", -2147483647, true, ""},
        {"-2147483648", INT32_MIN, true, ""},
        {"-2147483648zz", INT32_MIN, true, ""},
        {"-2147483649", 0, false, overflow},
        {"-21474836480", 0, false, overflow},
        {"99999999999", 0, false, overflow},
        {"4294967296", 0, false, overflow},  // 2^32: wraps to 0 in 32 bits
        {"4294967303", 0, false, overflow},  // 2^32 + 7
        {zeros + "2147483647", 2147483647, true, ""},
        {"-" + zeros + "2147483648", INT32_MIN, true, ""},
        {"2147483647" + std::string(70, '9'), 0, false, overflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        // SetUp runs once for the whole table, so without this the read count below would include
        // the rows before.
        fake::Reset();
        fake::WillType(c.typed + "\r");
        const SignedInput input = ReadSigned();
        EXPECT_EQ(input.value, c.value);
        EXPECT_EQ(input.valid, c.valid);
        // Output holds only what the program wrote; the echo of the typed keys is not part of it.
        EXPECT_EQ(fake::Output(), c.written);
        const auto reads = fake::CallsOf(Op::ReadConsole);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].number, 82u) << "80 characters and the line end";
    }
}

TEST_F(IntegerInputTest, AMessageGoesBelowTheEchoedLineInTwoWrites) {
    PutText("Enter: ");
    fake::WillType("+x\r");
    ReadSigned();
    EXPECT_EQ(fake::TheScreen().Row(0), "Enter: +x");
    EXPECT_EQ(fake::TheScreen().Row(1), " <invalid integer>");
    EXPECT_EQ(fake::TheScreen().Cursor().Y, 2);
    EXPECT_EQ(fake::TheScreen().Cursor().X, 0);
    const auto writes = fake::CallsOf(Op::WriteConsole);
    // The prompt is the first write, so the message and its line end are the second and third. The
    // assertion must stop the test here, as the next lines index into the list.
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[1].bytes, " <invalid integer>");
    EXPECT_EQ(writes[2].bytes, "\r\n");
}

TEST_F(IntegerInputTest, ALineLongerThanEightyCharactersIsParsedInCuts) {
    struct Case {
        const char* what;
        std::string typed;
        SignedInput first;
        SignedInput second;  // from the pending rest, at once
    };
    // A read takes 82 characters and the last two are dropped as if they were the line end. Of 85
    // ones, 80 are parsed and overflow, two are lost, and the remaining three give 111 on the next
    // call.
    const Case cases[] = {
        {"85 digits 1", std::string(85, '1'), {0, false}, {111, true}},
        // Characters 81 and 82 are lost with the line end of the first cut.
        {"78 blanks and 12345", std::string(78, ' ') + "12345", {12, true}, {5, true}},
        {"81 characters leave a lone LF", std::string(80, '0') + "9", {0, true}, {0, true}},
        {"a rejected sign in the rest", std::string(82, '7') + "+", {0, false}, {0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::Reset();
        fake::WillType(c.typed + "\r");
        // A second line waits in the keyboard, so a second call that wrongly asked for new input
        // would return 5 and use these keys up.
        fake::WillType("5\r");
        const SignedInput first = ReadSigned();
        EXPECT_EQ(first.value, c.first.value);
        EXPECT_EQ(first.valid, c.first.valid);
        const console80::platform::COORD after_echo = fake::TheScreen().Cursor();
        const std::size_t writes_before = fake::CallsOf(Op::WriteConsole).size();
        const SignedInput second = ReadSigned();
        EXPECT_EQ(second.value, c.second.value);
        EXPECT_EQ(second.valid, c.second.valid);
        EXPECT_EQ(fake::UnreadKeys(), "5\r") << "nothing more was typed for it";
        // A rejected rest writes its message and moves the cursor, so the silence can be checked
        // for valid rests only.
        if (c.second.valid) {
            EXPECT_EQ(fake::CallsOf(Op::WriteConsole).size(), writes_before);
            EXPECT_EQ(fake::TheScreen().Cursor().Y, after_echo.Y) << "no echo";
            EXPECT_EQ(fake::TheScreen().Cursor().X, after_echo.X) << "no echo";
        }
    }
}

TEST_F(IntegerInputTest, ReadHex32ByTypedLine) {
    struct Case {
        std::string typed;
        std::uint32_t value;
    };
    // Each character shifts the value left by four bits and adds its weight, which is 255 for one
    // that is no hex digit: "10:" is 0x10 * 16 + 255 = 511. Bits past the 32nd fall off the top,
    // so "123456789" keeps its last eight digits.
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"1A", 26},
        {"1a", 26},
        {"ffffffff", 0xFFFFFFFFu},
        {"FfFf", 65535},
        {"123456789", 0x23456789u},
        {"abcdef12", 0xABCDEF12u},
        {"00000000ABCDEF12", 0xABCDEF12u},
        {":", 255},
        {"10:", 511},
        {"@", 255},
        {"`", 255},  // upper-cased to '@'
        {"g", 255},  // no entry: weighs as a gap
        {"G1", 0xFF1u},
        {" 1", 0xFF1u},
        {"-1", 0xFF1u},
        {"0x10", 0xFF10u},
        {"\xff", 255},
        {"\x7f", 255},
        {"\x01", 255},
        {std::string(130, '1'), 0x11111111u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        fake::Reset();
        fake::WillType(c.typed + "\r");
        EXPECT_EQ(ReadHex32(), c.value);
        EXPECT_EQ(fake::Output(), "") << "never a message";
        const auto reads = fake::CallsOf(Op::ReadConsole);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].number, 130u) << "128 characters and the line end";
    }
}

TEST_F(IntegerInputTest, AtTheEndOfInputBothReadersGiveZero) {
    // Nothing was queued, which the fake treats as the end of input. The result equals that of an
    // empty line, so a caller can't tell the two apart by it.
    const SignedInput input = ReadSigned();
    EXPECT_EQ(input.value, 0);
    EXPECT_TRUE(input.valid);
    EXPECT_EQ(ReadHex32(), 0u);
    EXPECT_EQ(fake::Output(), "");
}

}  // namespace
