// The memory dump: its exact bytes for each kind of unit, and the lines a
// person sees.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <console80/console.h>
#include "tests/support/fake_platform.h"

namespace {

const std::string rule = "-------------------------------\r\n";

std::string Header(const char* address_digits) {
    return std::string("\r\nDump of offset ") + address_digits + "\r\n" + rule;
}

// Exactly the bytes a dump may read, on the heap, so reading one more is an
// error the address sanitizer reports.
std::string Dump(std::uint32_t address, std::uint32_t count, std::uint32_t unit_size,
                 const std::vector<std::uint8_t>& bytes) {
    fake::Reset();
    ShowMemory(address, count, unit_size, bytes.empty() ? nullptr : bytes.data());
    return fake::Output();
}

std::vector<std::uint8_t> Sequence(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

// The rule is the dump's second line of text, right after the header line;
// the shared `rule` above is checked against the same count.
TEST(ShowMemoryTest, RuleIsThirtyOneHyphens) {
    EXPECT_EQ(rule, std::string(31, '-') + "\r\n");
    const std::string header_line = "\r\nDump of offset 00000000\r\n";
    for (std::uint32_t unit_size : {1u, 2u, 4u}) {
        const std::string output = Dump(0, 1, unit_size, Sequence(4));
        ASSERT_EQ(output.substr(0, header_line.size()), header_line) << "unit size " << unit_size;
        EXPECT_EQ(output.substr(header_line.size(), 33), std::string(31, '-') + "\r\n")
            << "unit size " << unit_size;
    }
}

TEST(ShowMemoryTest, CountZeroWritesHeaderRuleAndOneLineBreakAndReadsNothing) {
    for (std::uint32_t unit_size : {0u, 1u, 2u, 4u}) {
        EXPECT_EQ(Dump(0x0000001A, 0, unit_size, {}), Header("0000001A") + "\r\n");
    }
}

TEST(ShowMemoryTest, HeaderShowsTheAddressInEightDigits) {
    struct Row {
        std::uint32_t address;
        const char* digits;
    };
    const Row rows[] = {
        {0, "00000000"}, {0x1A, "0000001A"}, {0x0040401A, "0040401A"}, {0xFFFFFFFF, "FFFFFFFF"}};
    for (const Row& row : rows) {
        EXPECT_EQ(Dump(row.address, 0, 1, {}), Header(row.digits) + "\r\n");
    }
}

TEST(ShowMemoryTest, SixteenBytesFillOneLineAndLeaveAnEmptyOne) {
    EXPECT_EQ(Dump(0x100, 16, 1, Sequence(16)),
              Header("00000100") + "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \r\n\r\n");
}

TEST(ShowMemoryTest, TheSeventeenthByteStartsASecondLine) {
    EXPECT_EQ(Dump(0x100, 17, 1, Sequence(17)),
              Header("00000100") + "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \r\n10 \r\n");
}

TEST(ShowMemoryTest, ShowsATextByteByByte) {
    const std::string text = "This is the source string";
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    EXPECT_EQ(Dump(0x0040401A, 25, 1, bytes),
              Header("0040401A") + "54 68 69 73 20 69 73 20 74 68 65 20 73 6F 75 72 \r\n" +
                  "63 65 20 73 74 72 69 6E 67 \r\n");
}

// Only 2 and 4 are units of their own; any other size shows single bytes.
TEST(ShowMemoryTest, EveryOtherUnitSizeShowsBytesOneByteApart) {
    const std::vector<std::uint8_t> bytes{0x00, 0x10, 0x00, 0x20, 0xAB};
    const std::string expected = Header("00000000") + "00 10 00 20 AB \r\n";
    for (std::uint32_t unit_size : {0u, 1u, 3u, 5u, 8u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Dump(0, 5, unit_size, bytes), expected) << "unit size " << unit_size;
    }
}

TEST(ShowMemoryTest, SixteenBitUnitsAreLittleEndianValues) {
    EXPECT_EQ(Dump(0, 3, 2, {0x01, 0x00, 0x02, 0x00, 0x03, 0x00}),
              Header("00000000") + "0001 0002 0003 \r\n");
    EXPECT_EQ(Dump(0, 2, 2, {0x34, 0x12, 0xFF, 0xFE}), Header("00000000") + "1234 FEFF \r\n");
}

TEST(ShowMemoryTest, ThirtyTwoBitUnitsAreLittleEndianValues) {
    EXPECT_EQ(Dump(0, 2, 4, {0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40}),
              Header("00000000") + "20001000  40003000  \r\n");
    EXPECT_EQ(Dump(0, 2, 4, {0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0x80}),
              Header("00000000") + "12345678  80FFFFFF  \r\n");
}

// 27 bytes of header, 33 of rule, the units, a line break per 16 bytes in byte
// mode, and the final 2; header and rule hold three of the line breaks.
TEST(ShowMemoryTest, LengthFollowsTheUnitsAndOnlyBytesBreakLines) {
    struct Row {
        std::uint32_t count;
        std::uint32_t unit_size;
        std::size_t length;
        std::size_t line_breaks;
    };
    const Row rows[] = {
        {100, 4, 27 + 33 + 1000 + 2, 4},
        {100, 2, 27 + 33 + 500 + 2, 4},
        {100, 1, 27 + 33 + 300 + 2 * 6 + 2, 4 + 6},
        {32, 1, 27 + 33 + 96 + 2 * 2 + 2, 4 + 2},
    };
    for (const Row& row : rows) {
        const std::string output = Dump(0, row.count, row.unit_size, Sequence(row.count * 4));
        EXPECT_EQ(output.size(), row.length) << row.count << " units of " << row.unit_size;
        std::size_t line_breaks = 0;
        for (std::size_t at = output.find("\r\n"); at != std::string::npos;
             at = output.find("\r\n", at + 2)) {
            ++line_breaks;
        }
        EXPECT_EQ(line_breaks, row.line_breaks) << row.count << " units of " << row.unit_size;
    }
}

// Each call counts its own bytes from 0: the second dump breaks after its own
// 16th byte although 24 bytes have been shown before it.
TEST(ShowMemoryTest, EachCallStartsItsLinesOfSixteenAfresh) {
    const std::vector<std::uint8_t> bytes = Sequence(17);
    fake::Reset();
    ShowMemory(0x10, 8, 1, bytes.data());
    ShowMemory(0x20, 17, 1, bytes.data());
    EXPECT_EQ(fake::Output(), Header("00000010") + "00 01 02 03 04 05 06 07 \r\n" +
                                  Header("00000020") +
                                  "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \r\n10 \r\n");
}

// Past the 16-bit byte count the lines still hold 16 bytes each.
TEST(ShowMemoryTest, LinesStayOfSixteenPastSixtyFiveThousandBytes) {
    const std::uint32_t count = 65536 + 20;
    const std::vector<std::uint8_t> bytes(count, 0xAB);
    const std::string output = Dump(0, count, 1, bytes);
    std::string full_line;
    for (int i = 0; i < 16; ++i) {
        full_line += "AB ";
    }
    std::string expected = Header("00000000");
    for (std::uint32_t line = 0; line < count / 16; ++line) {
        expected += full_line + "\r\n";
    }
    expected += "AB AB AB AB \r\n";
    EXPECT_EQ(output, expected);
}

TEST(ShowMemoryTest, OnTheScreenShowsHeaderRuleAndLinesOfBytes) {
    const std::vector<std::uint8_t> bytes = Sequence(20);
    fake::Reset();
    ShowMemory(0x0040401A, 20, 1, bytes.data());
    const fake::Screen& screen = fake::TheScreen();
    EXPECT_EQ(screen.Row(0), "");
    EXPECT_EQ(screen.Row(1), "Dump of offset 0040401A");
    EXPECT_EQ(screen.Row(2), "-------------------------------");
    EXPECT_EQ(screen.Row(3), "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    EXPECT_EQ(screen.Row(4), "10 11 12 13");
    EXPECT_EQ(screen.Cursor().Y, 5);
    EXPECT_EQ(screen.Cursor().X, 0);
}

TEST(ShowMemoryTest, OfTheCallersMemoryIsHeadedByTheLowHalfOfItsAddress) {
    const std::uint8_t bytes[4] = {0x78, 0x56, 0x34, 0x12};
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(bytes) & 0xFFFFFFFFu));
    fake::Reset();
    ShowMemory(bytes, 1, 4);
    EXPECT_EQ(fake::Output(), Header(digits) + "12345678  \r\n");
    fake::Reset();
    ShowMemory(bytes, 4, 1);
    EXPECT_EQ(fake::Output(), Header(digits) + "78 56 34 12 \r\n");
}

}  // namespace
