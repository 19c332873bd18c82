// Line and key input through the console double: what each read asks for, what
// reaches the caller, what stays pending, and what the screen shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <console80/console.h>
#include "tests/support/fake_platform.h"

namespace {

using fake::Op;

// Drives ReadString, ReadKeystroke and WaitForEnter against a fake console and checks both their
// results and the platform calls behind them. A test queues keys, calls the library, then compares
// the stored text, the unread keys, the pending rest of a line, the screen or the recorded calls.
// The fake's state is shared, so the fixture resets it before each test, and the table loops reset
// it again for each row. The cutting cases rest on one rule: a ReadString for N characters asks
// the console for N + 2, and whatever does not fit stays pending for the next read.
constexpr console80::platform::DWORD line_mode = console80::platform::ENABLE_PROCESSED_INPUT |
                                                 console80::platform::ENABLE_LINE_INPUT |
                                                 console80::platform::ENABLE_ECHO_INPUT;

// Filled with a mark before each read, so a byte stored too many shows.
struct CallerBuffer {
    char bytes[200];
    CallerBuffer() { std::memset(bytes, '#', sizeof bytes); }
    // Passing 0 checks the whole buffer, while passing text length + 1 skips the text and its NUL.
    // The check works because no typed text here contains '#'.
    bool UntouchedFrom(std::size_t first) const {
        for (std::size_t i = first; i < sizeof bytes; ++i) {
            if (bytes[i] != '#') return false;
        }
        return true;
    }
};

// The alphabet repeats after 26 letters, so Letters(27) ends in "yza". Neighbouring characters
// differ, which lets a test tell exactly where a line was cut.
std::string Letters(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

class LineInputTest : public ::testing::Test {
protected:
    void SetUp() override { fake::Reset(); }
};

TEST_F(LineInputTest, ReadStringCutsTheLineAndKeepsTheRestPending) {
    struct Case {
        std::uint32_t max_chars;
        std::string typed;
        std::string stored;
        std::string pending;  // the presented rest the next line read gets at once
    };
    const std::string x128(128, 'x');
    // Enter adds CR LF to the line, and one read takes max_chars + 2 characters of the result.
    // With a maximum of 10, 11 letters make 13 characters: the read takes 12 of them, the 11
    // letters and the CR, so only the LF stays pending. With 15 letters it takes "a" to "l",
    // stores ten, drops "k" and "l", and leaves "mno" with its line end. The rows at 0 and 128
    // repeat these steps at both ends of the accepted range.
    const Case cases[] = {
        {10, "hello", "hello", ""},
        {10, "", "", ""},
        {10, Letters(10), Letters(10), ""},
        {10, Letters(11), Letters(10), "\n"},
        {10, Letters(12), Letters(10), "\r\n"},
        {10, Letters(15), Letters(10), "mno\r\n"},
        {0, "", "", ""},
        {0, "a", "", "\n"},
        {0, "ab", "", "\r\n"},
        {0, "abc", "", "c\r\n"},
        {128, x128, x128, ""},
        {128, x128 + "y", x128, "\n"},
        {128, x128 + "yz", x128, "\r\n"},
        {128, x128 + "yzABC", x128, "ABC\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("max_chars " + std::to_string(c.max_chars) + ", typed " + c.typed);
        fake::Reset();
        fake::WillType(c.typed + "\r");
        CallerBuffer buffer;
        EXPECT_EQ(ReadString(buffer.bytes, c.max_chars), c.stored.size());
        EXPECT_EQ(std::string(buffer.bytes), c.stored);
        EXPECT_TRUE(buffer.UntouchedFrom(c.stored.size() + 1)) << "nothing after the NUL";
        const auto reads = fake::CallsOf(Op::ReadConsole);
        // A failed ASSERT leaves the test at once, which keeps reads[0] from being used on an
        // empty list. It also means that the remaining rows are not run.
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].number, c.max_chars + 2) << "room for the line end";
        EXPECT_EQ(fake::PendingRest(), c.pending);
    }
}

TEST_F(LineInputTest, TheNextReadGetsThePendingRestAtOnceAndWithoutEcho) {
    struct Case {
        std::uint32_t first_max;
        std::string typed;
        std::string next_text;  // what the next ReadString(buffer, 10) returns
    };
    // The expected text is the pending rest up to its line end, cut again at 10. For 27 letters
    // the first read consumes 12, so the next one takes "m" to "x" and stores "m" to "v".
    const Case cases[] = {
        {10, Letters(12), ""},
        {10, Letters(15), "mno"},
        {0, "abc", "c"},
        {10, Letters(11), ""},  // the lone LF left of a line one too long
        {10, Letters(12 + 12 + 3), "mnopqrstuv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed " + c.typed);
        fake::Reset();
        fake::WillType(c.typed + "\r");
        // These keys are bait: a second read that waited for the keyboard instead of using the
        // pending rest would consume them, and the UnreadKeys check below would fail.
        fake::WillType("later\r");
        char first[200];
        ReadString(first, c.first_max);
        // Taken after the first line's echo, so that any cursor movement found later can only come
        // from the second read.
        const console80::platform::COORD after_echo = fake::TheScreen().Cursor();
        CallerBuffer next;
        EXPECT_EQ(ReadString(next.bytes, 10), c.next_text.size());
        EXPECT_EQ(std::string(next.bytes), c.next_text);
        EXPECT_EQ(fake::UnreadKeys(), "later\r") << "nothing more was typed for it";
        EXPECT_EQ(fake::TheScreen().Cursor().Y, after_echo.Y) << "no new echo";
        EXPECT_EQ(fake::TheScreen().Cursor().X, after_echo.X) << "no new echo";
    }
}

TEST_F(LineInputTest, ALongLineKeepsArrivingInCutsOfTheSameRule) {
    // 27 characters at 10 a time: 10 kept, 2 lost, 10 kept, 2 lost, 3 kept.
    fake::WillType(Letters(27) + "\r");
    char buffer[16];
    std::string texts;
    for (int i = 0; i < 3; ++i) {
        ReadString(buffer, 10);
        texts += std::string(buffer) + "|";
    }
    // "kl" and "wx" are missing because each of the first two reads consumes 12 characters but
    // stores 10. The third read takes "yza" with its CR LF, 5 characters in all, so nothing stays
    // pending.
    EXPECT_EQ(texts, "abcdefghij|mnopqrstuv|yza|");
    EXPECT_EQ(fake::PendingRest(), "");
}

TEST_F(LineInputTest, AboveTheLimitReadStringWritesItsMessageAndReadsNothing) {
    // 129 is the first refused length. 0x80000000 would be negative if compared as a signed 32-bit
    // number, and 0xFFFFFFFF + 2 would wrap to 1, so the limit has to be tested unsigned and
    // before the addition.
    for (const std::uint32_t max_chars : {129u, 200u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(max_chars);
        fake::Reset();
        fake::WillType("typed\r");
        CallerBuffer buffer;
        ReadString(buffer.bytes, max_chars);
        const auto writes = fake::CallsOf(Op::WriteConsole);
        ASSERT_EQ(writes.size(), 1u) << "the message and its CR LF in one write";
        EXPECT_EQ(writes[0].bytes,
                  "ReadString error: Cannot input string longer than 128 bytes.\r\n");
        EXPECT_TRUE(fake::CallsOf(Op::ReadConsole).empty());
        EXPECT_TRUE(buffer.UntouchedFrom(0)) << "not even a NUL";
        EXPECT_EQ(fake::UnreadKeys(), "typed\r");
    }
}

TEST_F(LineInputTest, ReadStringEchoesTheLineAndLeavesTheCursorOnTheNextRow) {
    PutText("Name: ");
    fake::WillType("Ada\r");
    char buffer[16];
    ReadString(buffer, 10);
    EXPECT_EQ(fake::TheScreen().Row(0), "Name: Ada");
    EXPECT_EQ(fake::TheScreen().Cursor().X, 0);
    EXPECT_EQ(fake::TheScreen().Cursor().Y, 1);
    // Output holds what the library wrote, not the echo. The move to the next row must therefore
    // come from the console echoing Enter; a line break added by ReadString would leave an empty
    // row.
    EXPECT_EQ(fake::Output(), "Name: ") << "the library writes no line break of its own";
}

TEST_F(LineInputTest, BackspaceBeforeEnterEditsTheLine) {
    fake::WillType("12\b3\r");
    char buffer[16];
    EXPECT_EQ(ReadString(buffer, 10), 2u);
    EXPECT_STREQ(buffer, "13");
    EXPECT_EQ(fake::TheScreen().Row(0), "13");
}

// The exact count of three calls matters: a first read fetches two standard handles and then
// reads, with no mode change and no write in between.
TEST_F(LineInputTest, TheFirstReadInitialisesTheConsoleAndReadsItsInputHandle) {
    fake::WillType("\r");
    char buffer[4];
    ReadString(buffer, 2);
    const auto& calls = fake::Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, Op::GetStdHandle);
    EXPECT_EQ(calls[1].op, Op::GetStdHandle);
    EXPECT_EQ(calls[2].op, Op::ReadConsole);
    EXPECT_EQ(calls[2].handle, fake::input_handle);
    EXPECT_NE(calls[2].count_word, nullptr);
    EXPECT_TRUE(calls[2].reserved_null);
}

TEST_F(LineInputTest, AtTheEndOfInputReadStringGivesAnEmptyText) {
    CallerBuffer buffer;
    EXPECT_EQ(ReadString(buffer.bytes, 10), 0u);
    EXPECT_EQ(buffer.bytes[0], '\0');
    EXPECT_TRUE(buffer.UntouchedFrom(1));
}

TEST_F(LineInputTest, ReadKeystrokeReturnsTheKeyWithoutEchoOrEnter) {
    struct Case {
        std::string keys;
        std::uint8_t code;
    };
    // These keys would be handled differently in line mode: Enter would arrive as CR LF, and
    // Ctrl+C (3) would be taken by the system when processed input is on. The 0xFF row catches a
    // sign-extended result, and "xy" shows that the second key stays unread.
    const Case cases[] = {
        {"a", 97}, {"\r", 13}, {"\x03", 3}, {"\x1b", 27}, {"\xff", 255}, {"xy", 'x'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        fake::Reset();
        PutText("Key? ");
        fake::WillType(c.keys);
        EXPECT_EQ(ReadKeystroke(), c.code);
        EXPECT_EQ(fake::TheScreen().Row(0), "Key?") << "nothing echoed";
        // Row(0) shows no trailing blank, so the cursor column is what proves that the space after
        // "Key?" is still counted and that nothing followed it.
        EXPECT_EQ(fake::TheScreen().Cursor().X, 5);
        EXPECT_EQ(fake::UnreadKeys(), c.keys.substr(1));
    }
}

TEST_F(LineInputTest, ReadKeystrokeReadsOneCharacterInModeZeroAndPutsTheModeBack) {
    fake::WillType("k");
    ReadKeystroke();
    std::vector<std::string> calls;
    for (const fake::Call& call : fake::Calls()) {
        if (call.op == Op::GetConsoleMode) calls.push_back("get");
        if (call.op == Op::SetConsoleMode) calls.push_back("set " + std::to_string(call.number));
        if (call.op == Op::ReadConsole) calls.push_back("read " + std::to_string(call.number));
        if (call.op != Op::GetStdHandle) {
            EXPECT_EQ(call.handle, fake::input_handle);
        }
    }
    // The order is the contract: the old mode has to be fetched before it is replaced, and
    // restored after the read. 7 is the sum of the three line_mode flags, 1 + 2 + 4.
    EXPECT_EQ(calls, (std::vector<std::string>{"get", "set 0", "read 1", "set 7"}));
    EXPECT_EQ(fake::InputMode(), line_mode);
}

// Starts from a mode other than the default, so an implementation that restored a fixed value of 7
// instead of the saved mode would fail here.
TEST_F(LineInputTest, ReadKeystrokePutsBackWhateverModeItFound) {
    console80::platform::SetConsoleMode(fake::input_handle, console80::platform::ENABLE_LINE_INPUT);
    fake::WillType("k");
    ReadKeystroke();
    EXPECT_EQ(fake::InputMode(), console80::platform::ENABLE_LINE_INPUT);
}

TEST_F(LineInputTest, AfterReadKeystrokeLinesAreEchoedAgain) {
    fake::WillType("k");
    fake::WillType("line\r");
    ReadKeystroke();
    char buffer[16];
    ReadString(buffer, 10);
    EXPECT_STREQ(buffer, "line");
    EXPECT_EQ(fake::TheScreen().Row(0), "line");
}

TEST_F(LineInputTest, ReadKeystrokeTakesWaitingInputFirst) {
    struct Case {
        const char* what;
        std::string typed_ahead;
        std::string line;  // read with ReadString(buffer, 0) first, when not empty
        std::uint8_t code;
    };
    // Each row fills either typed_ahead or line, not both, because ReadString would otherwise
    // consume the typed-ahead keys. With a maximum of 0 it takes two characters: "abc" leaves "c"
    // and the line end, while "a" loses its CR as well and leaves just the LF, which comes back as
    // code 10.
    const Case cases[] = {
        {"a key typed ahead", "z", "", 'z'},
        {"the pending rest of a line", "", "abc", 'c'},
        {"the lone LF left of a line", "", "a", '\n'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::Reset();
        fake::TypeAhead(c.typed_ahead);
        if (!c.line.empty()) {
            fake::WillType(c.line + "\r");
            char buffer[4];
            ReadString(buffer, 0);
        }
        fake::WillType("later");
        EXPECT_EQ(ReadKeystroke(), c.code);
        EXPECT_EQ(fake::UnreadKeys(), "later");
    }
}

TEST_F(LineInputTest, AtTheEndOfInputReadKeystrokeReturnsZero) {
    fake::WillType("q");
    EXPECT_EQ(ReadKeystroke(), 'q');
    // Nothing is queued for this call. The mode check after it shows that the mode is restored
    // even when the read delivers no character.
    EXPECT_EQ(ReadKeystroke(), 0) << "not the key read before";
    EXPECT_EQ(fake::InputMode(), line_mode);
}

TEST_F(LineInputTest, WaitForEnterWritesItsPromptOnceAndWaitsForAnEmptyLine) {
    fake::WillType("x\r");
    fake::WillType("hello\r");
    fake::WillType("\r");
    fake::WillType("after\r");
    WaitForEnter();
    EXPECT_EQ(fake::Output(), "Press [Enter] to continue...\r\n");
    // Each line's echo takes one row, the final empty one included: the prompt is on row 0, "x" on
    // 1, "hello" on 2 and the bare Enter on 3, which puts the cursor on row 4.
    const std::string rows[] = {"Press [Enter] to continue...", "x", "hello", "", ""};
    for (int row = 0; row < 5; ++row) EXPECT_EQ(fake::TheScreen().Row(row), rows[row]);
    EXPECT_EQ(fake::TheScreen().Cursor().Y, 4);
    EXPECT_EQ(fake::TheScreen().Cursor().X, 0);
    EXPECT_EQ(fake::UnreadKeys(), "after\r");
    const auto reads = fake::CallsOf(Op::ReadConsole);
    ASSERT_EQ(reads.size(), 3u);
    for (const fake::Call& read : reads) EXPECT_EQ(read.number, 128u);
}

TEST_F(LineInputTest, WaitForEnterDiscardsInputBeforeEachRead) {
    struct Case {
        const char* what;
        std::string typed_ahead;
        std::string pending_line;  // a line read in part by ReadString(buffer, 10) first
        std::vector<std::string> bursts;
        std::string unread;
    };
    // A burst arrives only when a read waits for it, so a discard removes keys that are already
    // waiting but not later bursts. In the last row, "z" is read as a line and the second Enter of
    // that burst is thrown away before the next read. Without the discard that Enter would end the
    // wait, and "\rrest" would stay unread instead of "rest".
    const Case cases[] = {
        {"Enter typed ahead", "\r\r", "", {"y\r", "\r", "rest"}, "rest"},
        // Its rest is an empty line, which would end the wait at once.
        {"the rest of a long line", "", Letters(12), {"y\r", "\r", "rest"}, "rest"},
        {"a line and Enter in one burst", "", "", {"z\r\r", "\r", "rest"}, "rest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::Reset();
        if (!c.pending_line.empty()) {
            fake::WillType(c.pending_line + "\r");
            char buffer[16];
            ReadString(buffer, 10);
            // Makes sure the row really starts with a pending rest; without one it would pass
            // while testing nothing.
            ASSERT_NE(fake::PendingRest(), "");
        }
        fake::TypeAhead(c.typed_ahead);
        for (const std::string& burst : c.bursts) fake::WillType(burst);
        WaitForEnter();
        EXPECT_EQ(fake::UnreadKeys(), c.unread);
    }
}

TEST_F(LineInputTest, EveryReadOfWaitForEnterFollowsADiscard) {
    fake::WillType("x\r");
    fake::WillType("\r");
    WaitForEnter();
    std::string order;
    for (const fake::Call& call : fake::Calls()) {
        if (call.op == Op::FlushInput) order += "flush ";
        if (call.op == Op::ReadConsole) order += "read ";
    }
    // A single flush at the start would not be enough, since input left over from one line could
    // answer the following read.
    EXPECT_EQ(order, "flush read flush read ");
}

// The end of input has to count as an empty line, otherwise the loop would never finish once the
// keys run out.
TEST_F(LineInputTest, AtTheEndOfInputWaitForEnterReturns) {
    fake::WillType("not empty\r");
    WaitForEnter();
    EXPECT_EQ(fake::CallsOf(Op::ReadConsole).size(), 2u) << "one more read finds the end";
}

}  // namespace
