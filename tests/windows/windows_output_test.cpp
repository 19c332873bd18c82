// The Windows layer's output on the real console functions (under Wine on
// Linux): on a console of its own, what lands in the screen buffer; on a pipe
// or a file, exactly the bytes that the POSIX layer writes there. Each case runs
// in a child process.
#include <gtest/gtest.h>

#include <string>

#include <console80/console.h>
#include "platform/platform.h"
#include "tests/support/windows_child.h"

namespace {

using windows_child::ConsoleAttributes;
using windows_child::ConsoleCursor;
using windows_child::ConsoleRow;
using windows_child::Where;

console80::platform::HANDLE Output() {
    return console80::platform::GetStdHandle(console80::platform::STD_OUTPUT_HANDLE);
}

// Calls the platform layer directly, past the library's own output functions. The length is passed
// along, so NUL bytes go out like any others. The result and the written count are dropped: a
// failed or short write is neither reported nor repeated here.
void Write(const std::string& bytes) {
    console80::platform::DWORD written = 0;
    console80::platform::WriteConsoleA(Output(), bytes.data(),
                                       static_cast<console80::platform::DWORD>(bytes.size()),
                                       &written, nullptr);
}

// Gives each attribute as four upper-case digits with one blank between them, so {0x07, 0x1E}
// becomes "0007 001E". An item takes at most 6 of the 8 bytes: a blank, four digits and the NUL.
std::string Hex(const std::vector<console80::platform::WORD>& attributes) {
    std::string text;
    for (const console80::platform::WORD attribute : attributes) {
        char item[8];
        std::snprintf(item, sizeof item, "%s%04X", text.empty() ? "" : " ", attribute);
        text += item;
    }
    return text;
}

// ------------------------------------------------------------- on a console

std::string CursorThenText(const std::string&) {
    // The column comes first, then the row, and ConsoleCursor reports in the same order.
    console80::platform::SetConsoleCursorPosition(Output(), {20, 3});
    Write("hello");
    return ConsoleRow(3) + "|" + ConsoleCursor();
}
// The initializer registers the case under its name before main runs. The name must equal the one
// the test passes to Start.
const bool cursor_then_text = windows_child::Register("cursor_then_text", CursorThenText);

TEST(WindowsConsoleOutputTest, ACursorMoveThenATextLandsThere) {
    const auto run = windows_child::Start("cursor_then_text", "", Where::kConsole);
    ASSERT_TRUE(run.finished);
    // Five characters from column 20 leave the cursor at column 25.
    EXPECT_EQ(run.report, std::string(20, ' ') + "hello|25,3");
}

std::string AttributesOfCells(const std::string&) {
    // Written before any attribute is set, so this cell shows the console's starting one, 0007.
    Write("x");
    console80::platform::SetConsoleTextAttribute(Output(), 0x1E);
    Write("ab");
    console80::platform::SetConsoleTextAttribute(Output(), 0x4F);
    Write("c");
    return Hex(ConsoleAttributes(0, 0, 4));
}
const bool attributes = windows_child::Register("attributes", AttributesOfCells);

TEST(WindowsConsoleOutputTest, AnAttributeReachesTheCellsWrittenAfterItAndNoOthers) {
    const auto run = windows_child::Start("attributes", "", Where::kConsole);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.report, "0007 001E 001E 004F");
}

std::string RefusedCalls(const std::string&) {
    // A known place to start from: if a refused call moved the cursor, the "k" below would land
    // elsewhere.
    console80::platform::SetConsoleCursorPosition(Output(), {5, 2});
    std::string report;
    // One column too far right, one row too far down, and one negative column.
    for (const console80::platform::COORD outside :
         {console80::platform::COORD{200, 3}, console80::platform::COORD{3, 200},
          console80::platform::COORD{-1, 0}}) {
        report +=
            std::to_string(console80::platform::SetConsoleCursorPosition(Output(), outside)) + " ";
    }
    const console80::platform::HANDLE input =
        console80::platform::GetStdHandle(console80::platform::STD_INPUT_HANDLE);
    console80::platform::DWORD written = 0;
    // Had this text been written after all, it would stand in row 2 ahead of the "k".
    report +=
        std::to_string(console80::platform::WriteConsoleA(input, "lost", 4, &written, nullptr)) +
        " ";
    report += std::to_string(console80::platform::SetConsoleTextAttribute(input, 0x4F)) + " ";
    Write("k");
    // The attribute read back is that of the cell at column 5 of row 2, where the "k" belongs.
    return report + "|" + ConsoleRow(2) + "|" + Hex(ConsoleAttributes(2, 5, 1)) + "|" +
           ConsoleCursor();
}
const bool refused = windows_child::Register("refused", RefusedCalls);

TEST(WindowsConsoleOutputTest, ARefusedCallChangesNothing) {
    // Moves outside the buffer, and a write and an attribute on the input handle.
    const auto run = windows_child::Start("refused", "", Where::kConsole);
    ASSERT_TRUE(run.finished);
    // Five zeros for three moves, one write and one attribute; then the "k" after five blanks,
    // with the cursor one column past it.
    EXPECT_EQ(run.report, "0 0 0 0 0 |     k|0007|6,2");
}

// The console here is exactly 80 x 25, 2000 cells: the wrap after the last
// blank scrolls it by one row, which comes in with the console's own fill. So
// the 1920 cells above that row are the ones that show the attribute.
std::string ClearInAttribute(const std::string&) {
    // Text on two rows gives the clear something to remove.
    Write("junk on the first row\r\nand the second");
    SetTextAttribute(0x1E);
    ClearScreen();
    std::string rows;
    // A blank row reads back as an empty string, so whatever the clear left behind would show
    // between the first brackets.
    for (int row = 0; row < 25; ++row) rows += ConsoleRow(row);
    std::string other_attributes;
    for (int row = 0; row < 24; ++row) {
        for (const console80::platform::WORD attribute : ConsoleAttributes(row, 0, 80)) {
            // Only deviating cells are collected, which keeps the expected text empty.
            if (attribute != 0x1E) other_attributes += Hex({attribute});
        }
    }
    return "[" + rows + "][" + other_attributes + "]" + ConsoleCursor();
}
const bool clear = windows_child::Register("clear", ClearInAttribute);

TEST(WindowsConsoleOutputTest, ClearScreenBlanksTheCellsInTheCurrentAttributeAndHomesTheCursor) {
    const auto run = windows_child::Start("clear", "", Where::kConsole);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.report, "[][]0,0");
}

// ------------------------------------------------------ on a pipe or a file

std::string EveryByte() {
    std::string bytes;
    // The counter is an int because a char could not reach 256 and the loop would never end.
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    return bytes;
}

// Mixes library calls with a direct write, so the captured output also shows that their order is
// kept. The case is judged by that output, and its report stays empty.
std::string TextCursorAndColour(const std::string&) {
    PutText("a");
    MoveCursor(3, 20);
    SetTextAttribute(0x1E);
    PutChar('b');
    Write(EveryByte());
    return "";
}
const bool text_cursor_colour = windows_child::Register("text_cursor_colour", TextCursorAndColour);

TEST(WindowsRedirectedOutputTest, APipeAndAFileGetTheBytesExactlyAndNoCursorOrColour) {
    for (const Where where : {Where::kPipes, Where::kFile}) {
        SCOPED_TRACE(where == Where::kPipes ? "pipe" : "file");
        const auto run = windows_child::Start("text_cursor_colour", "", where);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exit_code, 0u);
        // 258 bytes in all: the two letters, then all 256 values, with the line feed among them
        // not widened to CR LF.
        EXPECT_EQ(run.output, "ab" + EveryByte());
    }
}

std::string LargeWrite(const std::string&) {
    // Goes out in a single call, and Write sends no remainder, so the layer itself has to deliver
    // all of it.
    Write(std::string(200000, 'x'));
    ClearScreen();
    return "";
}
const bool large = windows_child::Register("large", LargeWrite);

TEST(WindowsRedirectedOutputTest, ALargeWriteAndTheBlanksOfAClearArriveWhole) {
    const auto run = windows_child::Start("large", "", Where::kPipes);
    ASSERT_TRUE(run.finished);
    // The 2000 blanks are 80 x 25 cells; nothing for the cursor's move home follows them.
    EXPECT_EQ(run.output, std::string(200000, 'x') + std::string(2000, ' '));
}

std::string ManyWrites(const std::string&) {
    // Each round writes 258 bytes, 258000 in all, to a pipe whose reader is gone.
    for (int i = 0; i < 1000; ++i) TextCursorAndColour("");
    // Reached only if no write ended the process, so this report is the proof that the loop ran
    // through.
    return "went on";
}
const bool many = windows_child::Register("many", ManyWrites);

TEST(WindowsRedirectedOutputTest, AWriteThatNobodyReadsNeverEndsTheProgramWithAnError) {
    const auto run = windows_child::Start("many", "", Where::kReaderGone);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.report, "went on");
}

}  // namespace
