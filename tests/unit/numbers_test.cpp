// Number output: the exact text of each routine, written in one call.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <console80/console.h>
#include "tests/support/fake_platform.h"
#include "tests/unit/number_writes.h"

namespace {

// Checked at compile time, so HexDigitChar has to stay usable in constant expressions, and a wrong
// digit stops the build before a test can run. The cases sit on both sides of the step from 9 to
// 10, where the characters are not neighbours: in ASCII '9' is 0x39 and 'A' is 0x41.
static_assert(HexDigitChar(0) == '0');
static_assert(HexDigitChar(1) == '1');
static_assert(HexDigitChar(9) == '9');
static_assert(HexDigitChar(10) == 'A');
static_assert(HexDigitChar(11) == 'B');
static_assert(HexDigitChar(12) == 'C');
static_assert(HexDigitChar(13) == 'D');
static_assert(HexDigitChar(14) == 'E');
static_assert(HexDigitChar(15) == 'F');

using number_writes::ExpectOneWriteEach;
using number_writes::Writes;

// Zero must still give one digit, which a loop that stops as soon as the value is 0 would miss.
// 2147483648 has the top bit set and would come out negative if it passed through a signed type;
// 4294967295 is the largest input, ten digits long.
TEST(PutUnsignedTest, WritesDecimalDigitsWithoutSignOrLeadingZeros) {
    ExpectOneWriteEach<std::uint32_t>(PutUnsigned, {
                                                       {0, "0"},
                                                       {1, "1"},
                                                       {9, "9"},
                                                       {10, "10"},
                                                       {99, "99"},
                                                       {100, "100"},
                                                       {999999999, "999999999"},
                                                       {1000000000, "1000000000"},
                                                       {2147483648u, "2147483648"},
                                                       {4294967295u, "4294967295"},
                                                   });
}

// Every step from n to n + 1 digits, against the C library's formatting.
TEST(PutUnsignedTest, AgreesWithPrintfAtEveryPowerOfTen) {
    // Ten passes, from 1 to 1000000000. The largest value tried is 1000000001, so the narrowing to
    // 32 bits below loses nothing.
    for (std::uint64_t power = 1; power <= 1000000000; power *= 10) {
        // The first pass tries 0, 1 and 2, the second 9, 10 and 11.
        for (std::uint64_t value : {power - 1, power, power + 1}) {
            char expected[16];
            // The cast matches %llu, since std::uint64_t may be a different type of the same
            // width.
            std::snprintf(expected, sizeof expected, "%llu",
                          static_cast<unsigned long long>(value));
            // Without this, writes of earlier values would still be in the list compared below.
            fake::Reset();
            PutUnsigned(static_cast<std::uint32_t>(value));
            // Comparing the list of writes also fixes their number: "1" and "0" in two writes
            // would fail, though the joined text is right.
            EXPECT_EQ(Writes(), std::vector<std::string>{expected});
        }
    }
}

// Zero counts as positive. The lowest value has the magnitude 2147483648, one more than
// std::int32_t holds, so negating it in the signed type would overflow. The case is spelled as a
// subtraction because 2147483648 does not fit a 32-bit int.
TEST(PutSignedTest, WritesASignAlwaysThenTheMagnitude) {
    ExpectOneWriteEach<std::int32_t>(PutSigned, {
                                                    {0, "+0"},
                                                    {1, "+1"},
                                                    {-1, "-1"},
                                                    {9, "+9"},
                                                    {10, "+10"},
                                                    {-10, "-10"},
                                                    {2147483647, "+2147483647"},
                                                    {-2147483647, "-2147483647"},
                                                    {-2147483647 - 1, "-2147483648"},
                                                });
}

// No blank is added, so the sign alone marks where the next number starts. Only the joined text is
// compared here.
TEST(PutSignedTest, NumbersInARowRunTogether) {
    fake::Reset();
    PutSigned(1);
    PutSigned(2);
    PutSigned(-3);
    EXPECT_EQ(fake::Output(), "+1+2-3");
}

// The pair 0x0FFFFFFF and 0x10000000 shows that the leading place is kept whether or not it is
// zero.
TEST(PutHex32Test, WritesExactlyEightUpperCaseDigits) {
    ExpectOneWriteEach<std::uint32_t>(PutHex32, {
                                                    {0, "00000000"},
                                                    {1, "00000001"},
                                                    {0xF, "0000000F"},
                                                    {0x10, "00000010"},
                                                    {0xABCD, "0000ABCD"},
                                                    {0x0FFFFFFF, "0FFFFFFF"},
                                                    {0x10000000, "10000000"},
                                                    {0x7FFFFFFF, "7FFFFFFF"},
                                                    {0x80000000, "80000000"},
                                                    {0xFFFFFFFA, "FFFFFFFA"},
                                                    {0xFFFFFFFF, "FFFFFFFF"},
                                                });
}

// Higher bits are dropped without widening the text: 0x1234 leaves 0x34, and 0x100 leaves "00".
TEST(PutHex8Test, WritesTheTwoDigitsOfTheLowByteOnly) {
    ExpectOneWriteEach<std::uint32_t>(PutHex8, {
                                                   {0x00, "00"},
                                                   {0x01, "01"},
                                                   {0x0A, "0A"},
                                                   {0x0F, "0F"},
                                                   {0x10, "10"},
                                                   {0x7F, "7F"},
                                                   {0x80, "80"},
                                                   {0xFF, "FF"},
                                                   {0x100, "00"},
                                                   {0x1234, "34"},
                                                   {0xFFFFFFFF, "FF"},
                                               });
}

// The text is 40 characters, 32 digits and 8 blanks, the last blank included. The highest bit
// comes first, so each group is one hex digit: 0x12345678 starts with 0001 and ends with 1000.
TEST(PutBinary32Test, WritesEightGroupsOfFourEachEndedByABlank) {
    ExpectOneWriteEach<std::uint32_t>(PutBinary32,
                                      {
                                          {0, "0000 0000 0000 0000 0000 0000 0000 0000 "},
                                          {1, "0000 0000 0000 0000 0000 0000 0000 0001 "},
                                          {5, "0000 0000 0000 0000 0000 0000 0000 0101 "},
                                          {0x80000001, "1000 0000 0000 0000 0000 0000 0000 0001 "},
                                          {0x12345678, "0001 0010 0011 0100 0101 0110 0111 1000 "},
                                          {0xFFFFFFFF, "1111 1111 1111 1111 1111 1111 1111 1111 "},
                                      });
}

// The console is set up before the first number, whichever routine comes first.
TEST(NumberOutputTest, EveryRoutineWritesToTheOutputHandleOnFirstUse) {
    // PutSigned takes a std::int32_t, so it does not fit this pointer type and gets its own check
    // below.
    void (*const unsigned_routines[])(std::uint32_t) = {PutUnsigned, PutHex32, PutHex8,
                                                        PutBinary32};
    for (auto routine : unsigned_routines) {
        // Resetting inside the loop makes each routine the first to write; otherwise only
        // PutUnsigned would be.
        fake::Reset();
        routine(7);
        const auto writes = fake::CallsOf(fake::Op::WriteConsole);
        // An ASSERT, not an EXPECT: it leaves the test before writes[0] could index an empty list.
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].handle, fake::output_handle);
    }
    fake::Reset();
    PutSigned(-7);
    const auto writes = fake::CallsOf(fake::Op::WriteConsole);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].handle, fake::output_handle);
}

}  // namespace
