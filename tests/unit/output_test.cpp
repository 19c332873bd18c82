// Text output, cursor, attribute and pause: the exact platform calls.
#include <gtest/gtest.h>

#include <cstdint>

#include <console80/console.h>
#include "tests/support/fake_platform.h"

namespace {

using fake::Call;
using fake::Op;

// Compares the platform calls logged by the fake, and the screen it builds from them, with what
// each console routine should cause. SetUp resets the fake before each test, so the log, the
// screen and console_state start afresh; tests that loop over cases reset again per case. Where
// order matters they index the full log from Calls(), otherwise they filter it by kind with
// CallsOf(). Together they also fix when handles are fetched: once for text output, on each call
// for the attribute, not at all for a pause.
class OutputTest : public ::testing::Test {
protected:
    void SetUp() override { fake::Reset(); }
};

// The order is part of the check: input handle, output handle, then the write.
TEST_F(OutputTest, FirstUseFetchesBothHandlesThenWrites) {
    PutText("hi");
    const auto& calls = fake::Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, Op::GetStdHandle);
    EXPECT_EQ(calls[0].number, console80::platform::STD_INPUT_HANDLE);
    EXPECT_EQ(calls[1].op, Op::GetStdHandle);
    EXPECT_EQ(calls[1].number, console80::platform::STD_OUTPUT_HANDLE);
    EXPECT_EQ(calls[2].op, Op::WriteConsole);
    EXPECT_EQ(calls[2].handle, fake::output_handle);
    // The last parameter of WriteConsole is reserved and has to be null.
    EXPECT_TRUE(calls[2].reserved_null);
    EXPECT_EQ(console_state.initialised, 1);
    EXPECT_EQ(console_state.input_handle, fake::input_handle);
    EXPECT_EQ(console_state.output_handle, fake::output_handle);

    // With initialised at 1 the second text adds only a write, so the count of handle fetches
    // stays at two.
    PutText("again");
    EXPECT_EQ(fake::CallsOf(Op::GetStdHandle).size(), 2u) << "handles are fetched once";
}

TEST_F(OutputTest, PutTextWritesTheBytesBeforeTheFirstNulInOneCall) {
    struct Case {
        const char* text;
        std::size_t stored_size;
        std::string written;
    };
    // "ab\0cd" is cut to "ab" at its NUL. The escape sequence and the byte 0xFF go through
    // unchanged, as six bytes.
    const Case cases[] = {
        {"", 1, ""},
        {"abc", 4, "abc"},
        {"ab\0cd", 6, "ab"},
        {"\x1b[31m\xff", 7, "\x1b[31m\xff"},
    };
    for (const Case& c : cases) {
        fake::Reset();
        PutText(c.text);
        const auto writes = fake::CallsOf(Op::WriteConsole);
        ASSERT_EQ(writes.size(), 1u) << "one write, also for an empty text";
        EXPECT_EQ(writes[0].number, c.written.size());
        EXPECT_EQ(writes[0].bytes, c.written);
    }
}

// This is the first use of the console, so the log also holds the handle fetches; filtering by
// WriteConsole leaves them out.
TEST_F(OutputTest, PutNewlineWritesCrLfInOneCall) {
    PutNewline();
    const auto writes = fake::CallsOf(Op::WriteConsole);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].bytes, "\r\n");
}

TEST_F(OutputTest, PutCharWritesExactlyOneByteOfAnyValue) {
    // 0x00 is written like any other byte, where PutText would stop at it, and 0x0A goes out alone
    // with no CR added.
    for (const int value : {0x00, 0x41, 0x0A, 0x7F, 0x80, 0xFF}) {
        fake::Reset();
        PutChar(static_cast<char>(value));
        const auto writes = fake::CallsOf(Op::WriteConsole);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].number, 1u);
        // Built from a count and a character, because a string made from a C string would be empty
        // for 0x00.
        EXPECT_EQ(writes[0].bytes, std::string(1, static_cast<char>(value)));
    }
}

// Compares addresses, not counts. The check against null comes first because three null pointers
// would be equal too.
TEST_F(OutputTest, AllWritesReportIntoOneCountWord) {
    PutText("a");
    PutChar('b');
    ClearScreen();
    const auto writes = fake::CallsOf(Op::WriteConsole);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_NE(writes[0].count_word, nullptr);
    EXPECT_EQ(writes[1].count_word, writes[0].count_word);
    EXPECT_EQ(writes[2].count_word, writes[0].count_word);
}

// MoveCursor takes the row first, while the platform's position has X, the column, first. Swapping
// them would give X 3 and Y 20.
TEST_F(OutputTest, MoveCursorPassesColumnAsXAndRowAsY) {
    MoveCursor(3, 20);
    const auto moves = fake::CallsOf(Op::SetCursorPosition);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].handle, fake::output_handle);
    EXPECT_EQ(moves[0].position.X, 20);
    EXPECT_EQ(moves[0].position.Y, 3);

    // 255 held in a signed byte would arrive as -1. There is no reset in between, so this move is
    // entry 1 of the list.
    MoveCursor(255, 255);
    EXPECT_EQ(fake::CallsOf(Op::SetCursorPosition)[1].position.X, 255) << "widened without sign";
}

// The old text and the new attribute come first so that the screen has something to clear and a
// colour to clear it with. The blanks number 25 rows times 80 columns, 2000, and take the
// attribute in force.
TEST_F(OutputTest, ClearScreenHomesBlanksTwoThousandCellsAndHomesAgain) {
    PutText("old text");
    SetTextAttribute(0x1E);
    ClearScreen();
    const auto& calls = fake::Calls();
    ASSERT_GE(calls.size(), 3u);
    // Counted from the end of the log, so the handle fetches and the writes before ClearScreen do
    // not matter.
    const Call& first_move = calls[calls.size() - 3];
    const Call& blanks = calls[calls.size() - 2];
    const Call& second_move = calls[calls.size() - 1];
    EXPECT_EQ(first_move.op, Op::SetCursorPosition);
    EXPECT_EQ(first_move.position.X, 0);
    EXPECT_EQ(first_move.position.Y, 0);
    EXPECT_EQ(blanks.op, Op::WriteConsole);
    EXPECT_EQ(blanks.bytes, std::string(2000, ' '));
    // Writing the blanks moves the cursor off the top left, so a second move is needed to bring it
    // back.
    EXPECT_EQ(second_move.op, Op::SetCursorPosition);
    EXPECT_EQ(second_move.position.X, 0);
    EXPECT_EQ(second_move.position.Y, 0);

    const fake::Screen& screen = fake::TheScreen();
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            ASSERT_EQ(screen.At(row, column).character, ' ');
            ASSERT_EQ(screen.At(row, column).attribute, 0x1E) << row << "," << column;
        }
    }
    EXPECT_EQ(screen.Cursor().X, 0);
    EXPECT_EQ(screen.Cursor().Y, 0);
}

// The clear is a fixed run of 2000 cells, not a rectangle of 80 by 25, so on a buffer 132 wide it
// fills whole rows of 132 and stops partway down.
TEST_F(OutputTest, ClearScreenOnAWideBufferBlanksTheFirstTwoThousandCellsInReadingOrder) {
    fake::Reset(132, 30);
    // One short of the whole buffer, so writing it does not scroll.
    const std::string filler(132 * 30 - 1, 'x');
    PutText(filler.c_str());
    SetTextAttribute(0x20);
    ClearScreen();
    const fake::Screen& screen = fake::TheScreen();
    int blanks = 0;
    for (int index = 0; index < 132 * 30 - 1; ++index) {
        // Reading order turned into a position: index 1999 is row 15, column 19, the last cell to
        // be blanked.
        const fake::Cell& cell = screen.At(index / 132, index % 132);
        if (index < 2000) {
            ASSERT_EQ(cell.character, ' ') << index;
            ASSERT_EQ(cell.attribute, 0x20) << index;
            ++blanks;
        } else {
            ASSERT_EQ(cell.character, 'x') << index;
        }
    }
    EXPECT_EQ(blanks, 2000);
    // Fifteen full rows take 15 * 132 = 1980 cells, which leaves 20 for row 15; its other 112 keep
    // the filler.
    EXPECT_EQ(screen.Row(15), std::string(20, ' ') + std::string(112, 'x'))
        << "2000 cells end 20 cells into row 15, not after row 24";
}

// The platform's attribute is a 16-bit WORD, so 0x12345678 arrives as 0x5678 and 0xFFFF0000 as 0.
// The upper half is dropped, not rejected.
TEST_F(OutputTest, SetTextAttributeHandsOnlyTheLowSixteenBits) {
    struct Case {
        std::uint32_t attribute;
        console80::platform::WORD received;
    };
    const Case cases[] = {{0x1E, 0x1E}, {0xFFFF, 0xFFFF}, {0x12345678, 0x5678}, {0xFFFF0000, 0}};
    for (const Case& c : cases) {
        fake::Reset();
        SetTextAttribute(c.attribute);
        const auto sets = fake::CallsOf(Op::SetTextAttribute);
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0].attribute, c.received);
        EXPECT_EQ(sets[0].handle, fake::output_handle);
    }
}

// Setting the attribute fills in output_handle but does not count as set-up. If it set
// initialised, a later PutText would skip InitConsole and the input handle would not be fetched.
TEST_F(OutputTest, SetTextAttributeFetchesTheOutputHandleButLeavesInitialisedAlone) {
    SetTextAttribute(4);
    ASSERT_EQ(fake::Calls().size(), 2u);
    EXPECT_EQ(fake::Calls()[0].op, Op::GetStdHandle);
    EXPECT_EQ(fake::Calls()[0].number, console80::platform::STD_OUTPUT_HANDLE);
    EXPECT_EQ(console_state.initialised, 0);
    EXPECT_EQ(console_state.output_handle, fake::output_handle);

    // One fetch from the attribute call plus two from the set-up make three; entry 0 is the
    // earlier one, so the new pair is at 1 and 2.
    PutText("name");
    const auto fetches = fake::CallsOf(Op::GetStdHandle);
    ASSERT_EQ(fetches.size(), 3u) << "the next PutText runs InitConsole and fetches both handles";
    EXPECT_EQ(fetches[1].number, console80::platform::STD_INPUT_HANDLE);
    EXPECT_EQ(fetches[2].number, console80::platform::STD_OUTPUT_HANDLE);
    EXPECT_EQ(console_state.initialised, 1);

    // Even after the set-up this call fetches the handle again, which makes four.
    SetTextAttribute(1);
    EXPECT_EQ(fake::CallsOf(Op::GetStdHandle).size(), 4u) << "fetched again on every call";
}

// 0x07 is the attribute the fake's screen has after a reset. Changing the attribute leaves the
// cell already written as it was.
TEST_F(OutputTest, AttributeColoursWhatIsWrittenAfterIt) {
    PutText("a");
    SetTextAttribute(0x1E);
    PutText("b");
    const fake::Screen& screen = fake::TheScreen();
    EXPECT_EQ(screen.At(0, 0).attribute, 0x07);
    EXPECT_EQ(screen.At(0, 1).attribute, 0x1E);
}

// The whole log is one Sleep with the milliseconds passed on unchanged, so a pause before any
// output does not set up the console.
TEST_F(OutputTest, PauseMsSleepsWithoutTouchingTheConsole) {
    PauseMs(300);
    ASSERT_EQ(fake::Calls().size(), 1u);
    EXPECT_EQ(fake::Calls()[0].op, Op::Sleep);
    EXPECT_EQ(fake::Calls()[0].number, 300u);
    EXPECT_EQ(console_state.initialised, 0);
}

}  // namespace
