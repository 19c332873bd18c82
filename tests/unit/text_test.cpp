// Text utilities: the bytes they leave in caller storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <console80/console.h>
#include "tests/support/fake_platform.h"

namespace {

using fake::Op;

// Checks the text routines by what they return and by which bytes of the caller's storage they
// change. Targets are filled with a marker byte before the text goes in, so a write past the
// expected end shows up as a byte that no longer holds the marker. This works only while the test
// texts themselves don't contain the marker. The command line tests set the line on a freshly
// reset fake platform, and also count its calls to show that the console stays out of it.
constexpr char sentinel = '\x01';

// A writable text in a buffer whose bytes past the text are all `sentinel`,
// so a test sees every byte a routine wrote.
struct Buffer {
    // Holds at most 63 characters and their NUL; the constructor copies without checking the
    // length.
    std::array<char, 64> bytes;

    explicit Buffer(const std::string& text = "") {
        bytes.fill(sentinel);
        // The NUL is copied too, so a default Buffer is an empty text whose Touched() is already
        // 1.
        std::memcpy(bytes.data(), text.c_str(), text.size() + 1);
    }
    char* data() { return bytes.data(); }
    std::string Text() const { return std::string(bytes.data()); }
    // The length of the leading part that holds anything but the fill.
    std::size_t Touched() const {
        // The scan runs over the whole array and does not stop at the first marker, so a stray
        // write beyond a gap still counts: a lone change at index 40 gives 41.
        std::size_t last = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != sentinel) last = i + 1;
        }
        return last;
    }
};

// Reduces a comparison result to -1, 0 or 1, so the tests rely on its sign and not on its size.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(TextLengthTest, CountsTheBytesBeforeTheFirstNul) {
    struct Case {
        const char* text;
        std::uint32_t length;
    };
    const Case cases[] = {
        {"", 0}, {"abc", 3}, {"ab\0cd", 2}, {"\x80\xE9\xFF", 3}, {" ", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextLength(c.text), c.length) << '"' << c.text << '"';
    }
}

TEST(TextCopyTest, WritesTheTextAndItsNulAndNothingMore) {
    const std::string cases[] = {"", "a", "hello, world", "\x80\xFF tail  "};
    for (const std::string& source : cases) {
        Buffer target;
        TextCopy(source.c_str(), target.data());
        EXPECT_EQ(target.Text(), source);
        EXPECT_EQ(target.bytes[source.size()], '\0');
        EXPECT_EQ(target.Touched(), source.size() + 1) << "the text and its NUL, nothing more";
    }
}

TEST(TextCopyTest, StopsAtTheFirstNulOfTheSource) {
    const char source[] = "ab\0cd";
    Buffer target;
    TextCopy(source, target.data());
    EXPECT_EQ(target.Text(), "ab");
    // "ab" and its NUL take indexes 0 to 2; a copy that ran on would put 'c' here.
    EXPECT_EQ(target.bytes[3], sentinel);
}

TEST(TextCompareTest, OrdersByUnsignedBytes) {
    struct Case {
        const char* first;
        const char* second;
        int sign;
    };
    // 0xE9 is 233 and sorts after 'z', 122; compared as signed char it would be -23 and sort
    // before. Case counts as well, and bytes after a NUL do not.
    const Case cases[] = {
        {"", "", 0},       {"abc", "abc", 0},   {"ab", "abc", -1},
        {"abc", "ab", 1},  {"", "a", -1},       {"a", "", 1},
        {"ab", "ac", -1},  {"ac", "ab", 1},     {"\xE9", "z", 1},
        {"z", "\xE9", -1}, {"\x80", "\x7F", 1}, {"\xFF", "\xFE", 1},
        {"a", "A", 1},     {"A", "a", -1},      {"same\0after", "same\0other", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(TextCompare(c.first, c.second)), c.sign)
            << '"' << c.first << "\" against \"" << c.second << '"';
    }
}

TEST(TextTrimTailTest, RemovesOnlyTrailingOccurrences) {
    struct Case {
        std::string text;
        char ch;
        std::string expected;
    };
    // The rows with 0xE9 and 0xFF need text and ch compared in the same signedness: -23 against
    // 233 would never match. Trimming '\0' has to leave the text as it is.
    const Case cases[] = {
        {"word   ", ' ', "word"},
        {"  two words  ", ' ', "  two words"},
        {"   ", ' ', ""},
        {" ", ' ', ""},
        {"", ' ', ""},
        {"word", ' ', "word"},
        {"xaa", 'a', "x"},
        {"aax", 'a', "aax"},
        {"aaa", 'a', ""},
        {"ab\xE9\xE9", '\xE9', "ab"},
        {"\xFF\xFF", '\xFF', ""},
        {"keep", '\0', "keep"},
    };
    for (const Case& c : cases) {
        Buffer text(c.text);
        TextTrimTail(text.data(), c.ch);
        EXPECT_EQ(text.Text(), c.expected) << '"' << c.text << "\" trimming '" << c.ch << "'";
        EXPECT_LE(text.Touched(), c.text.size() + 1) << "nothing past the old NUL is written";
    }
}

TEST(TextToUpperTest, TurnsOnlyLowerCaseLettersToCapitals) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // The characters ` { @ [ stand directly before 'a', after 'z', before 'A' and after 'Z', so a
    // range that is off by one changes one of them. Accented letters in the high bytes stay as
    // they are.
    const Case cases[] = {
        {"", ""},
        {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"ABCXYZ", "ABCXYZ"},
        {"`{@[", "`{@["},
        {"0123456789 .,;:!?-_", "0123456789 .,;:!?-_"},
        {"Mixed Case 42x", "MIXED CASE 42X"},
        {"\x80\xE1\xE9\xFA\xFF", "\x80\xE1\xE9\xFA\xFF"},
    };
    for (const Case& c : cases) {
        Buffer text(c.text);
        TextToUpper(text.data());
        EXPECT_EQ(text.Text(), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(text.Touched(), c.text.size() + 1) << "the NUL stays, nothing after it";
    }
}

TEST(TextToUpperTest, LeavesEveryByteOutsideTheLowerCaseLettersAlone) {
    // Starts at 1 because 0 would be the end of the text. A plain array serves here, since the
    // values include the marker byte itself.
    for (int value = 1; value < 256; ++value) {
        if (value >= 'a' && value <= 'z') continue;
        char text[2] = {static_cast<char>(value), '\0'};
        TextToUpper(text);
        // Without the cast, bytes from 0x80 up would read as negative where char is signed and
        // never equal value.
        EXPECT_EQ(static_cast<unsigned char>(text[0]), value) << "byte " << value;
    }
}

TEST(CopyCommandLineTest, CopiesTheLineAsThePlatformGivesIt) {
    const std::string cases[] = {
        "program", "/usr/local/bin/program", "program one \"two words\"  three ", "prog \xE9t\xE9",
        "",
    };
    for (const std::string& line : cases) {
        // Clears the record for each line, so the call counts below belong to one copy.
        fake::Reset();
        fake::SetCommandLine(line);
        Buffer target;
        CopyCommandLine(target.data());
        EXPECT_EQ(target.Text(), line);
        EXPECT_EQ(target.Touched(), line.size() + 1) << "the NUL, and nothing after it";
        EXPECT_EQ(target.bytes[line.size()], '\0');
        EXPECT_EQ(fake::CallsOf(Op::GetCommandLine).size(), 1u);
        EXPECT_EQ(fake::Calls().size(), 1u) << "the console is not touched";
        EXPECT_EQ(console_state.initialised, 0);
    }
}

// A line of `length` bytes into a target of `size`: it keeps what fits before
// a NUL, writes nothing past size, and returns the whole length either way.
TEST(CopyCommandLineBoundedTest, KeepsWhatFitsAndReturnsTheWholeLength) {
    const std::uint32_t max = CONSOLE80_COMMAND_LINE_MAX;
    struct Case {
        std::uint32_t length;
        std::uint32_t size;
    };
    // The NUL needs a byte of its own: 7 into 7 keeps 6 bytes, and 7 into 8 is the first size that
    // keeps all. The rows around max test the same edge at the longest line.
    const Case cases[] = {
        {0, 0}, {0, 1},    {7, 0},     {7, 1},         {7, 2},      {7, 6},         {7, 7}, {7, 8},
        {7, 9}, {200, 64}, {max, max}, {max, max + 1}, {max, 1024}, {max - 1, max}, {1, 2},
    };
    for (const Case& c : cases) {
        std::string line(c.length, 'a');
        // A running alphabet makes a shifted or repeated piece visible, which a line of equal
        // letters would hide.
        for (std::uint32_t i = 0; i < c.length; ++i) line[i] = static_cast<char>('a' + i % 26);
        fake::Reset();
        fake::SetCommandLine(line);
        // The 16 extra bytes lie past the size given to the routine, so an overrun lands in memory
        // the test owns and can inspect.
        std::vector<char> target(c.size + 16, sentinel);
        const std::uint32_t returned =
            CopyCommandLineBounded(c.size == 0 ? nullptr : target.data(), c.size);
        const std::string where = std::to_string(c.length) + " into " + std::to_string(c.size);
        EXPECT_EQ(returned, c.length) << where;
        // Size 0 is handled apart because c.size - 1 is unsigned and would wrap to 0xFFFFFFFF. For
        // 7 into 6 it gives min(7, 5) = 5.
        const std::uint32_t kept = c.size == 0 ? 0 : std::min(c.length, c.size - 1);
        if (c.size > 0) {
            // Has to stop the test on failure: the next line reads the target up to its NUL and
            // could run off the end without one.
            ASSERT_EQ(target[kept], '\0') << where;
            EXPECT_EQ(std::string(target.data()), line.substr(0, kept)) << where;
        }
        for (std::size_t i = c.size; i < target.size(); ++i) {
            ASSERT_EQ(target[i], sentinel) << where << ": byte " << i << " is past the target";
        }
        // The rest of the target must keep its marker, so padding it with zeros would fail.
        for (std::size_t i = kept + 1; i < c.size; ++i) {
            ASSERT_EQ(target[i], sentinel) << where << ": byte " << i << " is past the NUL";
        }
        EXPECT_EQ(fake::CallsOf(Op::GetCommandLine).size(), 1u) << where;
        EXPECT_EQ(fake::Calls().size(), 1u) << "the console is not touched";
        EXPECT_EQ(console_state.initialised, 0);
    }
}

// A first call with no target gives the size a second one needs.
TEST(CopyCommandLineBoundedTest, ItsResultSizesASecondCall) {
    fake::Reset();
    fake::SetCommandLine("program \"two words\" three");
    const std::uint32_t length = CopyCommandLineBounded(nullptr, 0);
    // The returned length, 25 here, leaves out the NUL, so the second call needs one byte more.
    std::vector<char> target(length + 1, sentinel);
    EXPECT_EQ(CopyCommandLineBounded(target.data(), length + 1), length);
    // Built with an explicit length, so the closing NUL is part of the comparison.
    EXPECT_EQ(std::string(target.data(), length + 1),
              std::string("program \"two words\" three") + '\0');
}

}  // namespace
