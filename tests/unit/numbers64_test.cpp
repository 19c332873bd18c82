// 64-bit numbers in and out through the console double: the exact text of
// each output routine in one write, and ReadSigned64's value, validity and
// message for each typed line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <console80/console.h>
#include "tests/support/fake_platform.h"
#include "tests/unit/number_writes.h"

namespace {

using number_writes::ExpectOneWriteEach;
using number_writes::Writes;

// Checks the 64-bit output routines against tables of value and text, then ReadSigned64 against a
// table of typed lines. The output tests hand their table to ExpectOneWriteEach, which resets the
// fake console for each row and compares the full list of writes, so correct text split over two
// calls still fails. The input tests have no fixture and reset the fake themselves before queuing
// keys. The rows gather around the limits of 32 and 64 bits, where truncated or signed arithmetic
// would show.
TEST(PutUnsigned64Test, WritesDecimalDigitsWithoutSignOrLeadingZeros) {
    ExpectOneWriteEach<std::uint64_t>(PutUnsigned64,
                                      {
                                          {0, "0"},
                                          {9, "9"},
                                          {10, "10"},
                                          {4294967295u, "4294967295"},
                                          {4294967296u, "4294967296"},
                                          {9999999999999999999u, "9999999999999999999"},
                                          {10000000000000000000u, "10000000000000000000"},
                                          {UINT64_MAX, "18446744073709551615"},
                                      });
}

// Zero counts as positive and gets a plus. INT64_MIN has no positive counterpart in 64 signed
// bits, so negating it as a signed value would overflow; the row above it is the lowest value that
// can be negated.
TEST(PutSigned64Test, AlwaysWritesASign) {
    ExpectOneWriteEach<std::int64_t>(PutSigned64, {
                                                      {0, "+0"},
                                                      {1, "+1"},
                                                      {-1, "-1"},
                                                      {-2147483648LL, "-2147483648"},
                                                      {4294967296LL, "+4294967296"},
                                                      {INT64_MAX, "+9223372036854775807"},
                                                      {INT64_MIN + 1, "-9223372036854775807"},
                                                      {INT64_MIN, "-9223372036854775808"},
                                                  });
}

// The 0xFFFFFFFF and 0x100000000 rows lie on either side of the 32-bit boundary, so swapped or
// dropped halves would show. Zeros are kept on the left, which makes the width the same for each
// value.
TEST(PutHex64Test, WritesExactlySixteenUpperCaseDigits) {
    ExpectOneWriteEach<std::uint64_t>(PutHex64, {
                                                    {0, "0000000000000000"},
                                                    {1, "0000000000000001"},
                                                    {0xABCDEFu, "0000000000ABCDEF"},
                                                    {0x0123456789ABCDEFu, "0123456789ABCDEF"},
                                                    {0xFFFFFFFFu, "00000000FFFFFFFF"},
                                                    {0x100000000u, "0000000100000000"},
                                                    {UINT64_MAX, "FFFFFFFFFFFFFFFF"},
                                                });
}

// The leading space and the closing CR LF belong to the message, because the test compares the
// complete output.
constexpr char invalid[] = " <invalid integer>\r\n";
constexpr char overflow[] = " <64-bit integer overflow>\r\n";

TEST(ReadSigned64Test, ByTypedLine) {
    struct Case {
        std::string typed;
        std::int64_t value;
        // In the rows marked false the value is 0, which is also a legal input, so a caller has to
        // look at this flag to tell a typed zero from a refused line.
        bool valid;
        std::string written;
    };
    const std::string zeros(40, '0');
    // Leading spaces are skipped, but a tab is not, and digits are read up to the first other
    // character. A plus without a digit right after it is invalid, while a lone minus or plain
    // text gives a valid 0. The limit differs by sign: 9223372036854775808 overflows, yet with a
    // minus it is INT64_MIN. Overflow has to be noticed while digits are added, as 2^64 + 7 would
    // wrap to a harmless-looking 7. The rows with 40 zeros show that the value decides, not the
    // number of digits.
    const Case cases[] = {
        {"", 0, true, ""},
        {"  42", 42, true, ""},
        {"-7", -7, true, ""},
        {"+7", 7, true, ""},
        {"+", 0, false, invalid},
        {"+ 5", 0, false, invalid},
        {"-", 0, true, ""},
        {"x", 0, true, ""},
        {"\t5", 0, true, ""},
        {"12ab", 12, true, ""},
        {std::string(80, ' '), 0, true, ""},
        {"2147483648", 2147483648LL, true, ""},
        {"-2147483649", -2147483649LL, true, ""},
        {"4294967296", 4294967296LL, true, ""},
        {"9223372036854775807", INT64_MAX, true, ""},
        {"+9223372036854775807", INT64_MAX, true, ""},
        {"9223372036854775808", 0, false, overflow},
        {"-9223372036854775808", INT64_MIN, true, ""},
        {"-9223372036854775808zz", INT64_MIN, true, ""},
        {"-9223372036854775809", 0, false, overflow},
        {"18446744073709551616", 0, false, overflow},  // 2^64: wraps to 0 in 64 bits
        {"18446744073709551623", 0, false, overflow},  // 2^64 + 7
        {"99999999999999999999", 0, false, overflow},
        {zeros + "9223372036854775807", INT64_MAX, true, ""},
        {"-" + zeros + "9223372036854775808", INT64_MIN, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        fake::Reset();
        fake::WillType(c.typed + "\r");
        const SignedInput64 input = ReadSigned64();
        EXPECT_EQ(input.value, c.value);
        EXPECT_EQ(input.valid, c.valid);
        EXPECT_EQ(fake::Output(), c.written);
        // One read per line, for refused lines too: ReadSigned64 reports the problem and returns
        // instead of asking again.
        const auto reads = fake::CallsOf(fake::Op::ReadConsole);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].number, 82u) << "80 characters and the line end";
    }
}

// The end of input looks the same as an empty line, value 0 and valid with no message, so the
// result alone cannot tell a caller that input has run out.
TEST(ReadSigned64Test, AtTheEndOfInputGivesZeroValid) {
    fake::Reset();
    const SignedInput64 input = ReadSigned64();
    EXPECT_EQ(input.value, 0);
    EXPECT_TRUE(input.valid);
    EXPECT_EQ(fake::Output(), "");
}

}  // namespace
