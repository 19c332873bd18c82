// The POSIX terminal layer's output: the exact bytes a terminal or a file gets.
// Each case runs in a child process whose standard output is a pseudo-terminal,
// a pipe, or a refusing file, so the test process's own output is untouched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <console80/console.h>
#include "platform/platform.h"
#include "tests/posix/write_calls.h"
#include "tests/support/pty_child.h"

// The most bytes one write(2) of this process takes: 0 for no limit. A child
// that sets it finds every write of the library's cut short.
static std::size_t write_limit = 0;
// Done once, at the next write: a child raises a signal there, so that its
// handler comes while one of the library's output calls is in progress.
static void (*during_next_write)() = nullptr;

// Every write of this program, the library's among them, goes through here.
extern "C" ssize_t write(int fd, const void* bytes, std::size_t count) {
    if (during_next_write != nullptr) {
        const auto action = during_next_write;
        during_next_write = nullptr;
        action();
    }
    if (write_limit > 0 && count > write_limit) count = write_limit;
    return ::syscall(SYS_write, fd, bytes, count);
}

namespace {

using console80::platform::COORD;
using console80::platform::STD_OUTPUT_HANDLE;
using console80::platform::WORD;

void Write(std::string_view bytes) {
    console80::platform::WriteConsoleA(
        console80::platform::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(),
        static_cast<console80::platform::DWORD>(bytes.size()), nullptr, nullptr);
}
void Move(short x, short y) {
    console80::platform::SetConsoleCursorPosition(
        console80::platform::GetStdHandle(STD_OUTPUT_HANDLE), COORD{x, y});
}
void Attribute(WORD attribute) {
    console80::platform::SetConsoleTextAttribute(
        console80::platform::GetStdHandle(STD_OUTPUT_HANDLE), attribute);
}

struct ChildRun {
    int exit_status = -1;
    std::string output;
};

using Reader = test_support::PtyReader;
using test_support::ReadUntilClosed;

int Reap(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// The environment a child's terminal is described by: a variable and its value,
// or nullptr to leave it unset.
struct Variable {
    const char* name;
    const char* value;
};
using Environment = std::vector<Variable>;

// An xterm with a UTF-8 locale, unless the case says otherwise.
void DescribeTerminal(const Environment& environment) {
    for (const char* name : {"LC_ALL", "LC_CTYPE"}) ::unsetenv(name);
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("TERM", "xterm", 1);
    for (const Variable& variable : environment) {
        if (variable.value == nullptr) {
            ::unsetenv(variable.name);
        } else {
            ::setenv(variable.name, variable.value, 1);
        }
    }
}

// Runs body in a child whose stdout is a pseudo-terminal; returns what the
// terminal received. Output processing is off, so the bytes arrive as written.
ChildRun OnTerminal(const std::function<void()>& body, const Environment& environment = {},
                    const Reader& reader = {}) {
    const test_support::PtyRun run = test_support::RunOnPty(
        [&] {
            DescribeTerminal(environment);
            body();
        },
        {}, reader);
    return {run.exit_status, run.output};
}

// Runs body in a child whose stdout is a pipe.
ChildRun OnPipe(const std::function<void()>& body, const Reader& reader = {}) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
        body();
        console80::platform::ExitProcess(0);
    }
    ::close(ends[1]);
    ChildRun run;
    run.output = ReadUntilClosed(ends[0], child, reader);
    run.exit_status = Reap(child);
    ::close(ends[0]);
    return run;
}

// Runs body in a child whose stdout is set up by prepare (closed, /dev/full, ...).
int ExitStatusWith(const std::function<void()>& prepare, const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        prepare();
        body();
        console80::platform::ExitProcess(0);
    }
    return Reap(child);
}

bool ExitedWithZero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Where two long streams first differ, with the bytes around it.
std::string Difference(const std::string& got, const std::string& expected) {
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    const std::size_t from = at < 20 ? 0 : at - 20;
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(expected.size()) +
           ", first difference at " + std::to_string(at) + ": got " +
           ::testing::PrintToString(got.substr(from, 60)) + ", expected " +
           ::testing::PrintToString(expected.substr(from, 60));
}

// Numbered pieces, so that a piece repeated, lost or out of place shows.
std::string NumberedText(std::size_t size) {
    std::string text;
    char piece[16];
    for (unsigned number = 0; text.size() < size; ++number) {
        std::snprintf(piece, sizeof piece, "%09u|", number);
        text += piece;
    }
    text.resize(size);
    return text;
}

void MarkCursorAndColour() {
    Write("a");
    Move(20, 3);
    Attribute(0x1E);
    Write("b");
}

// One-based positions in their shortest form: a 1 is left out.
TEST(PosixOutputTest, TerminalGetsCursorMovesAsOneBasedPositions) {
    const ChildRun run = OnTerminal([] {
        Move(0, 0);
        Move(20, 3);
        Move(79, 24);
        Move(0, 4);
        Move(9, 0);
        Move(0, 0);
    });
    EXPECT_TRUE(ExitedWithZero(run.exit_status));
    EXPECT_EQ(run.output, "\x1b[H\x1b[4;21H\x1b[25;80H\x1b[5H\x1b[;10H\x1b[H");
}

// The first colour of a run goes out whole: a reset, then what is not the
// terminal's own look.
TEST(PosixOutputTest, TheFirstColourIsStatedWholeWithTheTerminalsColourOrder) {
    struct Case {
        WORD attribute;
        std::string sequence;
    };
    const Case cases[] = {
        {0x07, "\x1b[0m"},         // the console's default: the terminal's own colours
        {0x04, "\x1b[0;31m"},      // console red is terminal 1
        {0x01, "\x1b[0;34m"},      // console blue is terminal 4
        {0x06, "\x1b[0;33m"},      // red + green
        {0x0E, "\x1b[0;93m"},      // intensity gives bright, not bold
        {0x1E, "\x1b[0;93;44m"},   // yellow on blue
        {0x17, "\x1b[0;44m"},      // grey on blue: the terminal's foreground
        {0x70, "\x1b[0;30;47m"},   // black on grey: both explicit
        {0x0F, "\x1b[0;97m"},      // white is bright grey, not the default
        {0x87, "\x1b[0;100m"},     // bright black background is not the default
        {0xF0, "\x1b[0;30;107m"},  // bright white background
        {0x90, "\x1b[0;30;104m"},  // bright blue background
        {0x4007, "\x1b[0;7m"},     // reverse video
        {0x8007, "\x1b[0;4m"},     // underline
        {0xC007, "\x1b[0;4;7m"},  {0x3F07, "\x1b[0m"},  // the other high bits are not shown
    };
    for (const Case& c : cases) {
        const ChildRun run = OnTerminal([&] { Attribute(c.attribute); });
        EXPECT_EQ(run.output, c.sequence) << std::hex << c.attribute;
    }
}

// After the first, a colour change carries only what changed, or the whole
// attribute where that is shorter; nothing when nothing shown changed.
TEST(PosixOutputTest, AColourChangeCarriesOnlyWhatChanged) {
    struct Case {
        WORD from;
        WORD to;
        std::string sequence;
    };
    const Case cases[] = {
        {0x04, 0x01, "\x1b[34m"},      // the foreground alone
        {0x1E, 0x2E, "\x1b[42m"},      // the background alone
        {0x1E, 0x07, "\x1b[0m"},       // back to the terminal's own: a reset is shorter
        {0x1E, 0x17, "\x1b[39m"},      // the terminal's own foreground
        {0x1E, 0x0E, "\x1b[49m"},      // the terminal's own background
        {0x07, 0x8007, "\x1b[4m"},     // underline on
        {0x8004, 0x04, "\x1b[24m"},    // and off
        {0x8007, 0x07, "\x1b[0m"},     // off, where a reset is shorter
        {0x07, 0x4007, "\x1b[7m"},     // reverse on
        {0x4004, 0x4001, "\x1b[34m"},  // reverse stays
        {0x0C, 0x91, "\x1b[34;104m"},  // both colours
        {0x1E, 0x3F1E, ""},            // the high bits show nothing
        {0x1E, 0x1E, ""},
    };
    for (const Case& c : cases) {
        const ChildRun run = OnTerminal([&] {
            Attribute(c.from);
            Write("|");
            Attribute(c.to);
        });
        const std::size_t bar = run.output.find('|');
        ASSERT_NE(bar, std::string::npos);
        EXPECT_EQ(run.output.substr(bar + 1), c.sequence) << std::hex << c.from << " to " << c.to;
    }
}

TEST(PosixOutputTest, ControlBytesOtherThanTheConsolesOwnShowAsGlyphs) {
    struct Case {
        std::string written;
        std::string shown;
    };
    const Case cases[] = {
        {std::string(1, '\0'), " "},
        {"\x01", "\u263A"},
        {"\x1b[31m", "\u2190[31m"},  // no escape sequence gets through
        {"\x1f", "\u25BC"},
        {"\x7f", "\u2302"},
        {"\r\n\b\t\a", "\r\n\b\t\a"},
        {"plain text", "plain text"},
        {"\xc3\xa9", "\xc3\xa9"},  // UTF-8 text passes
        {"\xc2\x9b"
         "31m",
         "\uFFFD"
         "31m"},                 // but not an 8-bit CSI in UTF-8 form
        {"\xc2\x80", "\uFFFD"},  // nor either end of the 8-bit controls
        {"\xc2\x9f", "\uFFFD"},
        {"\xc2\xa0", "\xc2\xa0"},                // the first character past them passes
        {"\xc2\xc2\x9b", "\u252C\u252C\u00A2"},  // not UTF-8: glyphs, a CSI none
        {"\xc2", "\u252C"},  // a held lead byte goes out at the exit as its glyph
    };
    for (const Case& c : cases) {
        const ChildRun run = OnTerminal([&] { Write(c.written); });
        EXPECT_EQ(run.output, c.shown) << "written: " << ::testing::PrintToString(c.written);
    }
}

// Every control byte, each alone: its code page 437 glyph, or itself where the
// console acts on it.
TEST(PosixOutputTest, EachControlByteShowsItsOwnGlyph) {
    const std::pair<unsigned char, std::string> glyphs[] = {
        {0x00, " "},      {0x01, "\u263A"}, {0x02, "\u263B"}, {0x03, "\u2665"}, {0x04, "\u2666"},
        {0x05, "\u2663"}, {0x06, "\u2660"}, {0x07, "\a"},     {0x08, "\b"},     {0x09, "\t"},
        {0x0A, "\n"},     {0x0B, "\u2642"}, {0x0C, "\u2640"}, {0x0D, "\r"},     {0x0E, "\u266B"},
        {0x0F, "\u263C"}, {0x10, "\u25BA"}, {0x11, "\u25C4"}, {0x12, "\u2195"}, {0x13, "\u203C"},
        {0x14, "\u00B6"}, {0x15, "\u00A7"}, {0x16, "\u25AC"}, {0x17, "\u21A8"}, {0x18, "\u2191"},
        {0x19, "\u2193"}, {0x1A, "\u2192"}, {0x1B, "\u2190"}, {0x1C, "\u221F"}, {0x1D, "\u2194"},
        {0x1E, "\u25B2"}, {0x1F, "\u25BC"}, {0x7F, "\u2302"},
    };
    // Each byte in a write of its own, after a mark that no glyph contains.
    const ChildRun run = OnTerminal([&] {
        for (const auto& [byte, glyph] : glyphs) {
            Write("|");
            Write(std::string(1, static_cast<char>(byte)));
        }
    });
    std::vector<std::string> shown;
    for (std::size_t at = run.output.find('|'); at != std::string::npos;) {
        const std::size_t next = run.output.find('|', at + 1);
        shown.push_back(
            run.output.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next;
    }
    ASSERT_EQ(shown.size(), std::size(glyphs)) << ::testing::PrintToString(run.output);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i], glyphs[i].second) << "byte 0x" << std::hex << +glyphs[i].first;
    }
}

TEST(PosixOutputTest, AHeldLeadByteGoesOutAsItsGlyphBeforeAnEscapeSequence) {
    const ChildRun run = OnTerminal([] {
        Write("\xc2");
        Move(0, 0);
        Write("\x9b");
    });
    EXPECT_EQ(run.output, "\u252C\x1b[H\u00A2");
}

TEST(PosixOutputTest, APauseShowsAHeldLeadByteAsItsGlyphInAWriteOfItsOwn) {
    const ChildRun run = OnTerminal([] {
        Write("\xc2");
        const long before = WriteCalls();
        console80::platform::Sleep(1);
        if (WriteCalls() >= 0 && WriteCalls() - before != 1) std::_Exit(3);
        Write(
            "\x9b"
            "31m");
    });
    EXPECT_TRUE(ExitedWithZero(run.exit_status)) << "one write at the pause";
    EXPECT_EQ(run.output,
              "\u252C\u00A2"
              "31m");
}

// A text that is UTF-8 passes; in any other, each byte from 0x80 shows as its
// code page 437 glyph in UTF-8, also where two of them happen to pair into a
// UTF-8 character (DB B0, CD BB).
TEST(PosixOutputTest, TextThatIsNotUtf8ShowsItsCodePage437Glyphs) {
    struct Case {
        std::string written;
        std::string shown;
    };
    const Case cases[] = {
        {"\xdb\xdb\xb0\xb1\xb2 \xc9\xcd\xbb", "\u2588\u2588\u2591\u2592\u2593 \u2554\u2550\u2557"},
        {"\xe9\xff\x80", "\u0398\u00A0\u00C7"},
        {"caf\xc3\xa9 25\xf8", "caf\u251C\u2310 25\u00B0"},  // one text, one code
        {"\x01\xdb", "\u263A\u2588"},
        {"\x01\xc3\xa9", "\u263A\xc3\xa9"},
        {"\xe2\x82\xac", "\xe2\x82\xac"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        // The last character before the surrogates, and the last of all.
        {"\xed\x9f\xbf \xf4\x8f\xbf\xbf", "\xed\x9f\xbf \xf4\x8f\xbf\xbf"},
        {"\xed\xa0\x80", "\u03C6\u00E1\u00C7"},
        {"\xf4\x90\x80\x80", "\u2320\u00C9\u00C7\u00C7"},
        {"\xe0\x9f\xbf", "\u03B1\u0192\u2510"},
        {"\xc1\xbf", "\u2534\u2510"},
    };
    for (const Case& c : cases) {
        const ChildRun run = OnTerminal([&] { Write(c.written); });
        EXPECT_EQ(run.output, c.shown) << "written: " << ::testing::PrintToString(c.written);
    }
}

// Each body's texts, and what the terminal gets for them.
struct Script {
    const char* what;
    std::function<void()> body;
    std::string shown;
};

void ExpectShown(const std::vector<Script>& scripts, const Environment& environment = {}) {
    for (const Script& script : scripts) {
        const ChildRun run = OnTerminal(script.body, environment);
        EXPECT_TRUE(ExitedWithZero(run.exit_status)) << script.what;
        EXPECT_EQ(run.output, script.shown) << script.what;
    }
}

TEST(PosixOutputTest, ASequenceCutByTheEndOfATextWaitsForTheNextText) {
    ExpectShown({
        {"two texts",
         [] {
             Write("caf\xc3");
             Write("\xa9");
         },
         "caf\xc3\xa9"},
        {"four texts",
         [] {
             Write("\xf0");
             Write("\x9f");
             Write("\x98");
             Write("\x80");
         },
         "\xf0\x9f\x98\x80"},
        {"an empty text between",
         [] {
             Write("\xe2\x82");
             Write("");
             Write("\xac");
         },
         "\xe2\x82\xac"},
        {"the next text is not UTF-8",
         [] {
             Write("\xe2\x82");
             Write("\xac\xdb\xdb");
         },
         "\u0393\u00E9\u00BC\u2588\u2588"},
        {"the next byte breaks it",
         [] {
             Write("\xe2\x82");
             Write("A");
         },
         "\u0393\u00E9"
         "A"},
        {"an 8-bit control",
         [] {
             Write("\xc2");
             Write(
                 "\x9b"
                 "31m");
         },
         "\uFFFD"
         "31m"},
    });
}

// The text after starts anew: A9 alone is U+2310, after the held C3 it would be U+00E9.
TEST(PosixOutputTest, WhatATextLeftHeldShowsAsGlyphsBeforeWhatIsNotText) {
    ExpectShown({
        {"a cursor move",
         [] {
             Write("\xe2\x82");
             Move(0, 0);
         },
         "\u0393\u00E9\x1b[H"},
        {"a colour change",
         [] {
             Write("\xf0\x9f\x98");
             Attribute(0x1E);
         },
         "\u2261\u0192\u00FF\x1b[0;93;44m"},
        {"a pause",
         [] {
             Write("\xc3");
             console80::platform::Sleep(0);
             Write("\xa9");
         },
         "\u251C\u2310"},
        {"a read",
         [] {
             Write("\xc3");
             ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
             char line[8];
             console80::platform::ReadConsoleA(
                 console80::platform::GetStdHandle(console80::platform::STD_INPUT_HANDLE), line,
                 sizeof line, nullptr, nullptr);
             Write("\xa9");
         },
         "\u251C\u2310"},
        {"the exit", [] { Write("caf\xc3"); }, "caf\u251C"},
        {"another descriptor",
         [] {
             Write("\xc3");
             console80::platform::WriteConsoleA(STDERR_FILENO, "x", 1, nullptr, nullptr);
             Write("\xa9");
         },
         "\u251Cx\u2310"},
    });
}

// A dumb terminal keeps the control glyphs and the replacement character alone:
// a held C2 waits across a pause and goes out as it is at the exit.
TEST(PosixOutputTest, ADumbTerminalShowsNoCodePageGlyphs) {
    ExpectShown(
        {
            {"bytes that are not UTF-8", [] { Write("\xe9\xff\x80\xdb\xdb\x01"); },
             "\xe9\xff\x80\xdb\xdb\u263A"},
            {"an 8-bit control", [] { Write("\xc2\x9b"); }, "\uFFFD"},
            {"a pause",
             [] {
                 Write("\xc2");
                 console80::platform::Sleep(0);
                 Write("\x9b");
             },
             "\uFFFD"},
            {"the exit", [] { Write("\xe2\x82\xc2"); }, "\xe2\x82\xc2"},
        },
        {{"TERM", "dumb"}});
}

// More than the 16 KiB buffer holds once translated: every glyph arrives whole.
TEST(PosixOutputTest, ALongTextArrivesWholeOnATerminal) {
    const ChildRun glyphs = OnTerminal([] { Write(std::string(20000, '\xdb')); });
    std::string blocks;
    for (int i = 0; i < 20000; ++i) blocks += "\u2588";
    EXPECT_TRUE(glyphs.output == blocks) << glyphs.output.size() << " bytes";

    std::string accents;
    for (int i = 0; i < 20000; ++i) accents += "\xc3\xa9";
    const ChildRun utf8 = OnTerminal([&] { Write(accents); });
    EXPECT_TRUE(utf8.output == accents) << utf8.output.size() << " bytes";
}

constexpr Variable eight_bit_locale{"LANG", "de_DE.ISO-8859-1"};

// A terminal of an 8-bit character set reads 0x80 to 0x9F as controls (0x9B is
// CSI): those and the control bytes without a console meaning show as '?'.
TEST(PosixOutputTest, AnEightBitTerminalGetsNoControlFromText) {
    struct Case {
        std::string written;
        std::string shown;
    };
    const Case cases[] = {
        {"\x9b"
         "31m",
         "?31m"},
        {"\x1b[31m", "?[31m"},
        {"\x80\x9f\x90\x7f", "????"},
        {"\xa0\xe9\xff", "\xa0\xe9\xff"},  // the set's own characters pass
        {"\xc2\x9b", "\xc2?"},             // nothing is held back for UTF-8
        {std::string(1, '\0') + "\x01\x1f", " ??"},
        {"\r\n\b\t\a", "\r\n\b\t\a"},
    };
    for (const Case& c : cases) {
        const ChildRun run = OnTerminal([&] { Write(c.written); }, {eight_bit_locale});
        EXPECT_EQ(run.output, c.shown) << "written: " << ::testing::PrintToString(c.written);
    }

    std::string every_byte;
    for (int value = 0; value < 256; ++value) every_byte += static_cast<char>(value);
    const ChildRun run = OnTerminal([&] { Write(every_byte); }, {eight_bit_locale});
    EXPECT_EQ(run.output.size(), every_byte.size()) << "one byte for each";
    for (const char c : run.output) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_FALSE(byte == 0x1b || (byte >= 0x80 && byte <= 0x9f)) << std::hex << +byte;
    }
}

// The character set is the part after the dot of the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty; a lone 0x9B shows which one
// was taken (an 8-bit terminal gets '?', a UTF-8 one its glyph, U+00A2).
TEST(PosixOutputTest, TheLocaleVariablesNameTheCharacterSet) {
    struct Case {
        Environment environment;
        bool eight_bit;
    };
    const Case cases[] = {
        {{{"LANG", "de_DE.ISO-8859-1"}}, true},
        {{{"LANG", "ru_RU.KOI8-R"}}, true},
        {{{"LANG", "de_DE.ISO-8859-15@euro"}}, true},
        {{{"LANG", "en_US.UTF-8"}}, false},
        {{{"LANG", "en_US.utf8"}}, false},
        {{{"LANG", "de_DE.Utf-8@euro"}}, false},
        {{{"LANG", "C"}}, false},
        {{{"LANG", "POSIX"}}, false},
        {{{"LANG", "de_DE"}}, false},  // no character set named
        {{{"LANG", nullptr}}, false},
        {{{"LC_ALL", "de_DE.ISO-8859-1"}, {"LANG", "en_US.UTF-8"}}, true},
        {{{"LC_ALL", ""}, {"LC_CTYPE", "ru_RU.KOI8-R"}, {"LANG", "en_US.UTF-8"}}, true},
        {{{"LC_CTYPE", "en_US.UTF-8"}, {"LANG", "de_DE.ISO-8859-1"}}, false},
        {{{"LC_ALL", "C.UTF-8"}, {"LC_CTYPE", "de_DE.ISO-8859-1"}}, false},
    };
    for (const Case& c : cases) {
        std::string described;
        for (const Variable& variable : c.environment) {
            described += std::string(variable.name) + "=" +
                         (variable.value != nullptr ? variable.value : "(unset)") + " ";
        }
        const ChildRun run = OnTerminal([] { Write("\x9b"); }, c.environment);
        EXPECT_EQ(run.output, c.eight_bit ? "?" : "\u00A2") << described;
    }
}

TEST(PosixOutputTest, ADumbTerminalGetsTextButNoCursorOrColour) {
    const ChildRun run = OnTerminal(
        [] {
            MarkCursorAndColour();
            Write("\x1b\x01");
        },
        {{"TERM", "dumb"}});
    EXPECT_TRUE(ExitedWithZero(run.exit_status));
    EXPECT_EQ(run.output, "ab\u2190\u263A");
}

struct Operation {
    const char* what;
    std::function<void()> call;
    long terminal_writes;
};

// On a terminal each operation is out when it returns, in one write; to a
// pipe they are gathered until a pause.
TEST(PosixOutputTest, OnATerminalEachOperationIsOutInOneWrite) {
    if (WriteCalls() < 0) GTEST_SKIP() << "no count of write calls in /proc/self/io";
    const std::string long_text(4095, '\x01');  // 12285 bytes as glyphs
    const std::string box_line(4095, '\xdb');   // and with 8 before it
    const std::vector<Operation> operations = {
        {"a text", [] { Write("working..."); }, 1},
        {"one character", [] { Write("x"); }, 1},
        {"a cursor move", [] { Move(10, 5); }, 1},
        {"a colour change", [] { Attribute(0x1E); }, 1},
        {"a line of glyphs", [&] { Write(long_text); }, 1},
        {"a line of box glyphs", [&] { Write(box_line); }, 1},
        {"a cut sequence", [] { Write("\xf4\x8f\xbf"); }, 0},
        {"its glyphs and a line of them", [&] { Write(box_line); }, 1},
        {"an empty text", [] { Write(""); }, 0},
        {"a held lead byte", [] { Write("\xc2"); }, 0},
        {"the byte after it", [] { Write("\xa0"); }, 1},
    };
    const auto count_each = [&](bool terminal) {
        // One exit code for the first operation off its count.
        for (std::size_t i = 0; i < operations.size(); ++i) {
            const long before = WriteCalls();
            operations[i].call();
            const long writes = WriteCalls() - before;
            if (writes != (terminal ? operations[i].terminal_writes : 0))
                std::_Exit(10 + static_cast<int>(i));
        }
        const long before = WriteCalls();
        console80::platform::Sleep(0);
        if (WriteCalls() - before != (terminal ? 0 : 1)) std::_Exit(9);
    };
    const ChildRun on_terminal = OnTerminal([&] { count_each(true); });
    EXPECT_TRUE(ExitedWithZero(on_terminal.exit_status))
        << "terminal, exit code " << WEXITSTATUS(on_terminal.exit_status);
    const ChildRun on_pipe = OnPipe([&] { count_each(false); });
    EXPECT_TRUE(ExitedWithZero(on_pipe.exit_status))
        << "pipe, exit code " << WEXITSTATUS(on_pipe.exit_status);
}

TEST(PosixOutputTest, APipeGetsTheBytesExactlyAndNoCursorOrColour) {
    std::string every_byte;
    for (int value = 0; value < 256; ++value) every_byte += static_cast<char>(value);
    const ChildRun run = OnPipe([&] {
        MarkCursorAndColour();
        Write(every_byte);
    });
    EXPECT_TRUE(ExitedWithZero(run.exit_status));
    EXPECT_EQ(run.output, "ab" + every_byte);
}

TEST(PosixOutputTest, ALargeWriteArrivesWhole) {
    const std::string big(200000, 'x');
    const ChildRun run = OnPipe([&] { Write(big); });
    EXPECT_EQ(run.output.size(), big.size());
    EXPECT_EQ(run.output, big);
}

// Text past the buffer's size, glyphs, a held lead byte, cursor moves and colours.
void WriteOfEveryKind() {
    MarkCursorAndColour();
    Write(NumberedText(200000));
    Write("\x01\x7f\xc2");
    Attribute(0x4007);
    Move(79, 24);
    Write(
        "\x9b"
        "end");
    Attribute(0x07);
}

// Standard output left non-blocking, and on a pipe one page long: a reader
// slower than the writer makes writes take part of what they are given, or
// nothing.
void WriteWithoutWaiting() {
    ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 4096);
    WriteOfEveryKind();
}

// A write that takes a few bytes at a time, or a reader that does: each byte
// goes out once and in order, the same stream as with whole writes.
TEST(PosixOutputTest, PartialWritesSendEveryByteOnceInOrder) {
    const std::string on_terminal = OnTerminal(WriteOfEveryKind).output;
    const std::string on_pipe = OnPipe(WriteOfEveryKind).output;
    ASSERT_GT(on_terminal.size(), 200000u);
    ASSERT_GT(on_pipe.size(), 200000u);
    const auto short_writes = [] {
        write_limit = 7;
        WriteOfEveryKind();
    };
    Reader slow;
    slow.takes = 3;
    struct Case {
        const char* what;
        ChildRun run;
        const std::string& expected;
    };
    const Case cases[] = {
        {"terminal, writes of at most 7 bytes", OnTerminal(short_writes), on_terminal},
        {"pipe, writes of at most 7 bytes", OnPipe(short_writes), on_pipe},
        {"terminal, non-blocking, read 3 bytes at a time",
         OnTerminal(WriteWithoutWaiting, {}, slow), on_terminal},
        {"pipe, non-blocking, read 3 bytes at a time", OnPipe(WriteWithoutWaiting, slow), on_pipe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(ExitedWithZero(c.run.exit_status));
        EXPECT_TRUE(c.run.output == c.expected) << Difference(c.run.output, c.expected);
    }
}

void ResizeTerminal(unsigned short rows, unsigned short columns) {
    const winsize size{rows, columns, 0, 0};
    ::ioctl(STDOUT_FILENO, TIOCSWINSZ, &size);
}

// A clear in the terminal's own colours is an erase: of the whole screen where
// it has at most 2000 cells, up to the 2000th cell on a larger one; the move
// home after it costs nothing where the cursor already stands there.
TEST(PosixOutputTest, AClearSendsTheEraseForTheScreensSize) {
    struct Case {
        unsigned short rows;
        unsigned short columns;
        std::string sent;
    };
    const Case cases[] = {
        {25, 80, "\x1b[H\x1b[J"},  // exactly 2000 cells
        {24, 80, "\x1b[H\x1b[J"},
        {12, 40, "\x1b[H\x1b[J"},
        {43, 132, "\x1b[H\x1b[16;20H\x1b[1J\x1b[H"},  // cell 1999 is row 15, column 19
        {26, 80, "\x1b[H\x1b[25;80H\x1b[1J\x1b[H"},
    };
    for (const Case& c : cases) {
        const ChildRun run = OnTerminal([&] {
            ResizeTerminal(c.rows, c.columns);
            ClearScreen();
        });
        EXPECT_EQ(run.output, c.sent) << c.columns << "x" << c.rows;
    }
}

TEST(PosixOutputTest, RefusedWritesNeverEndTheProgramWithAnError) {
    const auto write_a_lot = [] {
        for (int i = 0; i < 1000; ++i) MarkCursorAndColour();
    };
    const std::function<void()> closed_stdout = [] { ::close(STDOUT_FILENO); };
    const std::function<void()> full_disk = [] {
        const int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, STDOUT_FILENO);
    };
    const std::function<void()> reader_gone = [] {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
    };
    EXPECT_TRUE(ExitedWithZero(ExitStatusWith(closed_stdout, write_a_lot))) << "closed stdout";
    EXPECT_TRUE(ExitedWithZero(ExitStatusWith(full_disk, write_a_lot))) << "/dev/full";
    EXPECT_TRUE(ExitedWithZero(ExitStatusWith(reader_gone, write_a_lot))) << "closed pipe";
}

// A refused write leaves errno as the program had it, so that a handler's
// call cannot change what the code it interrupted is about to read there.
TEST(PosixOutputTest, RefusedWritesLeaveErrnoAsItWas) {
    const auto write_and_send = [] {
        errno = EDOM;
        MarkCursorAndColour();
        console80::platform::Sleep(0);
        std::_Exit(errno == EDOM ? 0 : 3);
    };
    const std::function<void()> closed_stdout = [] { ::close(STDOUT_FILENO); };
    const std::function<void()> full_disk = [] {
        const int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, STDOUT_FILENO);
    };
    EXPECT_TRUE(ExitedWithZero(ExitStatusWith(closed_stdout, write_and_send))) << "closed stdout";
    EXPECT_TRUE(ExitedWithZero(ExitStatusWith(full_disk, write_and_send))) << "/dev/full";
}

// Standard output on a pipe whose reader has gone.
void ReaderGone() {
    int ends[2];
    if (::pipe(ends) != 0) std::_Exit(2);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[0]);
    ::close(ends[1]);
}

void WriteAndSend() {
    for (int i = 0; i < 100; ++i) MarkCursorAndColour();
    console80::platform::Sleep(0);
}

bool BrokenPipeWaits() {
    sigset_t waiting;
    sigpending(&waiting);
    return sigismember(&waiting, SIGPIPE) == 1;
}

// The library's own refused writes never raise SIGPIPE at the program, and
// leave its disposition as it was: the program's own write to the same pipe
// still meets the default, which ends it.
TEST(PosixOutputTest, SigpipeStaysAsTheProgramSetIt) {
    const int status = ExitStatusWith(ReaderGone, [] {
        ::signal(SIGPIPE, SIG_DFL);
        WriteAndSend();
        struct sigaction now {};
        ::sigaction(SIGPIPE, nullptr, &now);
        if (now.sa_handler != SIG_DFL) std::_Exit(3);
        (void)!::write(STDOUT_FILENO, "x", 1);
        std::_Exit(4);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE)
        << "the program's own write ends it; status " << std::hex << status;
}

// With SIGPIPE blocked by the program, one that its own write raised before
// stays waiting, and none is added by the library's writes.
TEST(PosixOutputTest, AWaitingSigpipeStaysAndNoneIsAdded) {
    const auto block_sigpipe = [] {
        sigset_t broken_pipe;
        sigemptyset(&broken_pipe);
        sigaddset(&broken_pipe, SIGPIPE);
        sigprocmask(SIG_BLOCK, &broken_pipe, nullptr);
    };
    const auto still_blocked = [] {
        sigset_t mask;
        sigprocmask(SIG_BLOCK, nullptr, &mask);
        return sigismember(&mask, SIGPIPE) == 1;
    };
    const int kept = ExitStatusWith(ReaderGone, [&] {
        block_sigpipe();
        (void)!::write(STDOUT_FILENO, "x", 1);
        if (!BrokenPipeWaits()) std::_Exit(3);
        WriteAndSend();
        std::_Exit(BrokenPipeWaits() && still_blocked() ? 0 : 4);
    });
    EXPECT_TRUE(ExitedWithZero(kept)) << "the program's own SIGPIPE still waits";
    const int none = ExitStatusWith(ReaderGone, [&] {
        block_sigpipe();
        WriteAndSend();
        std::_Exit(!BrokenPipeWaits() && still_blocked() ? 0 : 4);
    });
    EXPECT_TRUE(ExitedWithZero(none)) << "no SIGPIPE of the library's is left waiting";
}

TEST(PosixOutputTest, OutputIsOnTheTerminalBeforeAPause) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        Write("before");
        console80::platform::Sleep(2000);
        Write("after");
        console80::platform::ExitProcess(0);
    }
    ::close(ends[1]);
    char got[16] = {};
    const ssize_t count = ::read(ends[0], got, sizeof got);
    EXPECT_EQ(std::string(got, static_cast<std::size_t>(count > 0 ? count : 0)), "before")
        << "the first bytes arrive while the program sleeps";
    ::kill(child, SIGKILL);
    Reap(child);
    ::close(ends[0]);
}

void IgnoreAlarm(int) {}

// The signals come once the child has its handler: one before would end it.
TEST(PosixOutputTest, SleepLastsItsFullTimeThroughSignals) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        struct sigaction quiet {};
        quiet.sa_handler = IgnoreAlarm;
        ::sigaction(SIGUSR1, &quiet, nullptr);
        (void)!::write(ready[1], "r", 1);
        const auto start = std::chrono::steady_clock::now();
        console80::platform::Sleep(600);
        const auto slept = std::chrono::steady_clock::now() - start;
        std::_Exit(slept >= std::chrono::milliseconds(600) ? 0 : 1);
    }
    ::close(ready[1]);
    char byte = 0;
    while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    for (int i = 0; i < 5; ++i) {
        ::usleep(50000);
        ::kill(child, SIGUSR1);
    }
    EXPECT_TRUE(ExitedWithZero(Reap(child))) << "an interrupted sleep goes on for the rest";
}

// ----------------------------------------------- Output from a signal handler

void CatchWith(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal_number, &action, nullptr);
}

// The state letter of /proc/PID/stat: S while the process sleeps in a call.
char StateOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const std::size_t name_end = text.rfind(')');
    return name_end != std::string::npos && name_end + 2 < text.size() ? text[name_end + 2] : '?';
}

// Waits until the child has written something and sleeps: inside a text that
// its stalled reader cannot take whole, that is a write that waits for room.
void AwaitBlockedWrite(pid_t child, int fd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        int waiting = 0;
        ::ioctl(fd, FIONREAD, &waiting);
        if (waiting > 0 && StateOf(child) == 'S') return;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the child never waited in a write";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void WriteFromHandler(int) {
    SetTextAttribute(0x1E);
    MoveCursor(3, 20);
    PutText("[H]");
}

// A handler that writes while a large text waits for a stalled reader: what it
// writes follows that text, whole and once, in the order it was written. On a
// terminal it is out when the text's call returns, before the program's own
// next write.
TEST(PosixOutputTest, AHandlersOutputDuringABlockedWriteFollowsItWholeAndOnce) {
    const std::string text = NumberedText(std::size_t{1} << 20);
    struct Case {
        const char* what;
        bool terminal;
        int flags;
        std::string from_handler;
    };
    const Case cases[] = {
        {"terminal", true, SA_RESTART, "\x1b[0;93;44m\x1b[4;21H[H]"},
        {"terminal, without SA_RESTART", true, 0, "\x1b[0;93;44m\x1b[4;21H[H]"},
        {"pipe", false, SA_RESTART, "[H]"},
        {"pipe, without SA_RESTART", false, 0, "[H]"},
    };
    Reader stalled;
    stalled.before_reading = [](pid_t child, int fd) {
        AwaitBlockedWrite(child, fd);
        ::kill(child, SIGUSR1);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto body = [&] {
            CatchWith(SIGUSR1, WriteFromHandler, c.flags);
            PutText(text.c_str());
            if (c.terminal) {
                (void)!::write(STDOUT_FILENO, "|", 1);
            } else {
                PutText("|");  // a pipe's output is gathered: no write of its own in between
            }
        };
        const ChildRun run = c.terminal ? OnTerminal(body, {}, stalled) : OnPipe(body, stalled);
        EXPECT_TRUE(ExitedWithZero(run.exit_status));
        const std::string expected = text + c.from_handler + "|";
        EXPECT_TRUE(run.output == expected) << Difference(run.output, expected);
    }
}

// Fills the pipe on standard output with 'f' bytes, so that the next write waits.
void FillThePipe() {
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    while (::write(STDOUT_FILENO, "f", 1) == 1) {
    }
    ::fcntl(STDOUT_FILENO, F_SETFL, flags);
}

// The gathered output goes out before a pause, and so does what a handler
// wrote while that write waited for a reader: the parent gets both while the
// program sleeps, and then ends it.
TEST(PosixOutputTest, AHandlersTextDuringTheWriteBeforeAPauseIsOutBeforeThePause) {
    const std::string text = NumberedText(10000);  // gathered until the pause
    Reader stalled;
    stalled.before_reading = [](pid_t child, int fd) {
        AwaitBlockedWrite(child, fd);
        ::kill(child, SIGUSR1);
    };
    stalled.after_each_read = [&](pid_t child, const std::string& so_far) {
        if (so_far.size() > text.size() && so_far.compare(so_far.size() - 3, 3, "[H]") == 0) {
            ::kill(child, SIGKILL);
        }
    };
    const ChildRun run = OnPipe(
        [&] {
            CatchWith(SIGUSR1, WriteFromHandler, SA_RESTART);
            FillThePipe();
            PutText(text.c_str());
            PauseMs(20000);
            std::_Exit(7);  // too late: nothing more goes out
        },
        stalled);
    EXPECT_TRUE(WIFSIGNALED(run.exit_status) && WTERMSIG(run.exit_status) == SIGKILL)
        << "ended during the pause";
    const std::size_t filled = run.output.find_first_not_of('f');
    ASSERT_NE(filled, std::string::npos);
    EXPECT_GT(filled, 0u);
    EXPECT_EQ(run.output.substr(filled), text + "[H]");
}

volatile sig_atomic_t handler_runs = 0;

void CountAndWrite(int) {
    handler_runs = handler_runs + 1;
    PutText("[H]");
}

// Lines of digits between colour changes and cursor moves; with a storm, a
// handler that writes "[H]" on every signal. Ends with the count of its runs.
void WriteLinesUnder(bool storm) {
    if (storm) CatchWith(SIGUSR1, CountAndWrite, SA_RESTART);
    static char line[1500 + 3];
    for (int i = 0; i < 300; ++i) {
        for (int at = 0; at < 1500; ++at) line[at] = static_cast<char>('0' + (i + at) % 10);
        std::memcpy(line + 1500, "\r\n", 3);
        SetTextAttribute(i % 2 == 0 ? 0x1E : 0x07);
        MoveCursor(static_cast<std::uint8_t>(i % 25), static_cast<std::uint8_t>(i % 80));
        PutText(line);
    }
    sigset_t quiet;
    sigemptyset(&quiet);
    sigaddset(&quiet, SIGUSR1);
    sigprocmask(SIG_BLOCK, &quiet, nullptr);
    PutText("runs=");
    PutUnsigned(static_cast<std::uint32_t>(handler_runs));
}

// A signal after every 2 KiB read, 200 of them: every "[H]" stands between two
// whole operations, and the rest is the stream of a run without signals. (So
// few that their "[H]" fit the buffer of held calls even if all came during
// one call.)
TEST(PosixOutputTest, AStormOfWritingHandlersLosesAndRepeatsNothing) {
    Reader storm;
    storm.takes = 512;
    int signals_sent = 0;
    storm.after_each_read = [&](pid_t child, const std::string& so_far) {
        if (signals_sent < 200 &&
            so_far.size() >= 2048u * static_cast<unsigned>(signals_sent + 1)) {
            ::kill(child, SIGUSR1);
            ++signals_sent;
        }
    };
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "terminal" : "pipe");
        const auto quiet_body = [] { WriteLinesUnder(false); };
        const auto storm_body = [] { WriteLinesUnder(true); };
        signals_sent = 0;
        const ChildRun reference = terminal ? OnTerminal(quiet_body) : OnPipe(quiet_body);
        const ChildRun stormy =
            terminal ? OnTerminal(storm_body, {}, storm) : OnPipe(storm_body, storm);
        ASSERT_TRUE(ExitedWithZero(stormy.exit_status));
        const std::size_t count_at = stormy.output.rfind("runs=");
        ASSERT_NE(count_at, std::string::npos);
        const unsigned runs = static_cast<unsigned>(std::stoul(stormy.output.substr(count_at + 5)));
        EXPECT_GT(runs, 0u);
        std::string rest;
        unsigned found = 0;
        unsigned misplaced = 0;
        const std::string marker = "[H]";
        std::size_t at = 0;
        while (at < count_at) {
            const std::size_t next = stormy.output.find(marker, at);
            const std::size_t end = next == std::string::npos || next > count_at ? count_at : next;
            rest.append(stormy.output, at, end - at);
            if (end == count_at) break;
            ++found;
            // After a text (LF), a colour (m), a cursor move (H) or another "[H]".
            const char before = next == 0 ? '\n' : stormy.output[next - 1];
            if (before != '\n' && before != 'm' && before != 'H' && before != ']') ++misplaced;
            at = next + marker.size();
        }
        EXPECT_EQ(found, runs) << "one \"[H]\" for each run of the handler";
        EXPECT_EQ(misplaced, 0u) << "inside an operation";
        const std::string expected = reference.output.substr(0, reference.output.rfind("runs="));
        EXPECT_TRUE(rest == expected) << Difference(rest, expected);
    }
}

void WriteHeldText(int) { PutText("[H]"); }

// A handler's call during the library's write is held, and made after the
// call's own work: refused there as well, it too leaves errno as the program
// had it. On a pipe the held text shows that it was made.
TEST(PosixOutputTest, HeldCallsRefusedLeaveErrnoAsItWas) {
    const auto write_with_a_signal = [] {
        CatchWith(SIGUSR1, WriteHeldText, SA_RESTART);
        during_next_write = [] { ::raise(SIGUSR1); };
        errno = EDOM;
        PutText("text");
        console80::platform::Sleep(0);
        const bool kept = errno == EDOM;
        errno = 0;
        std::_Exit(kept ? 0 : 3);
    };
    const std::function<void()> closed_stdout = [] { ::close(STDOUT_FILENO); };
    const std::function<void()> full_disk = [] {
        const int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, STDOUT_FILENO);
    };
    EXPECT_TRUE(ExitedWithZero(ExitStatusWith(closed_stdout, write_with_a_signal)))
        << "closed stdout";
    EXPECT_TRUE(ExitedWithZero(ExitStatusWith(full_disk, write_with_a_signal))) << "/dev/full";
    const ChildRun piped = OnPipe(write_with_a_signal);
    EXPECT_TRUE(ExitedWithZero(piped.exit_status)) << "pipe";
    EXPECT_EQ(piped.output, "text[H]");
}

// ----------------------------------------- More held calls than their room

const char* handler_text = "";

// A handler's worth: its colour, a text, and the program's colour back.
void WriteInItsColour(int) {
    handler_runs = handler_runs + 1;
    SetTextAttribute(0x1E);
    PutText(handler_text);
    SetTextAttribute(0x07);
}

// The colour that SGR sequences leave in effect: -1 is the terminal's own.
struct Pen {
    int fg = -1;
    int bg = -1;
    void Apply(int code) {
        if (code == 0) *this = Pen{};
        if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) fg = code;
        if (code == 39) fg = -1;
        if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) bg = code;
        if (code == 49) bg = -1;
    }
};

// A stormy run's output taken apart: the colour in effect where `mark`
// starts, the handler's texts (whole or cut), and the rest without them and
// without colour sequences.
struct StormOutput {
    Pen pen_at_mark;
    unsigned whole = 0;
    unsigned cut = 0;
    std::string rest;
};

StormOutput TakeApart(const std::string& output, const std::string& text, const std::string& mark) {
    StormOutput parts;
    Pen pen;
    std::string plain;  // without the colour sequences
    const std::size_t mark_at = output.rfind(mark);
    for (std::size_t at = 0; at < output.size();) {
        if (at == mark_at) parts.pen_at_mark = pen;
        if (output.compare(at, 2, "\x1b[") == 0) {
            const std::size_t end = output.find('m', at);
            int code = 0;
            for (std::size_t i = at + 2; i <= end && end != std::string::npos; ++i) {
                if (output[i] == ';' || output[i] == 'm') {
                    pen.Apply(code);
                    code = 0;
                } else {
                    code = code * 10 + (output[i] - '0');
                }
            }
            at = end == std::string::npos ? output.size() : end + 1;
        } else {
            plain += output[at++];
        }
    }
    // The handler's texts are '<', letters and '>'; the program's, digits and '|'.
    for (std::size_t at = 0; at < plain.size();) {
        if (plain[at] != '<') {
            parts.rest += plain[at++];
        } else if (plain.compare(at, text.size(), text) == 0) {
            ++parts.whole;
            at += text.size();
        } else {
            ++parts.cut;
            at = plain.find('>', at) == std::string::npos ? plain.size() : plain.find('>', at) + 1;
        }
    }
    return parts;
}

// A storm during one long text of the program's, each handler writing its
// colour, a text and the program's colour back, far more than the room for
// held calls (a real-time signal, so that none of the storm's merges with
// another while it waits, and each sent is a handler's run): a call that does not fit is left out
// whole, the program's text comes out whole and once, nothing is written past the room, and what
// the program writes after the storm is in its own colour, whichever of a handler's calls were left
// out.
TEST(PosixOutputTest, AStormPastTheRoomOfHeldCallsLeavesTheProgramsTextAndColour) {
    struct Case {
        int signals;
        std::size_t text_length;
    };
    const Case cases[] = {{200, 3},  {200, 40},  {200, 1000}, {200, 5000},
                          {1000, 3}, {1000, 40}, {1000, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.signals) + " signals, a text of " +
                     std::to_string(c.text_length));
        // Built by appending, which GCC 12 at -O3 does not take for an
        // overlapping copy.
        std::string text = "<";
        text.append(c.text_length - 2, 'h');
        text += '>';
        handler_text = text.c_str();
        const std::string program_text =
            NumberedText(static_cast<std::size_t>(c.signals) * 1024 + (256u << 10));
        Reader storm;
        storm.takes = 1024;
        int signals_sent = 0;
        storm.after_each_read = [&](pid_t child, const std::string& so_far) {
            if (signals_sent < c.signals &&
                so_far.size() >= 1024u * static_cast<unsigned>(signals_sent + 1)) {
                ::kill(child, SIGRTMIN);
                ++signals_sent;
            }
        };
        const ChildRun run = OnTerminal(
            [&] {
                CatchWith(SIGRTMIN, WriteInItsColour, SA_RESTART);
                SetTextAttribute(0x07);
                PutText(program_text.c_str());
                PutText("after");
                sigset_t quiet;
                sigemptyset(&quiet);
                sigaddset(&quiet, SIGRTMIN);
                sigprocmask(SIG_BLOCK, &quiet, nullptr);
                PutText(" runs=");
                PutUnsigned(static_cast<std::uint32_t>(handler_runs));
            },
            {}, storm);
        ASSERT_TRUE(ExitedWithZero(run.exit_status)) << "status " << run.exit_status;
        const std::size_t count_at = run.output.rfind(" runs=");
        ASSERT_NE(count_at, std::string::npos);
        const unsigned runs = static_cast<unsigned>(std::stoul(run.output.substr(count_at + 6)));
        const StormOutput parts = TakeApart(run.output.substr(0, count_at), text, "after");
        EXPECT_EQ(runs, static_cast<unsigned>(c.signals)) << "every signal's handler ran";
        EXPECT_LT(parts.whole, runs) << "the storm filled the room";
        EXPECT_EQ(parts.cut, 0u);
        EXPECT_TRUE(parts.rest == program_text + "after")
            << Difference(parts.rest, program_text + "after");
        EXPECT_EQ(parts.pen_at_mark.fg, -1) << "the program's own colour after the storm";
        EXPECT_EQ(parts.pen_at_mark.bg, -1);
    }
}

// Two storms, the program's colour changed between them: after the second the
// colour put back is the program's of that moment, not the one before the first.
TEST(PosixOutputTest, AStormPutsBackTheProgramsColourOfItsMoment) {
    const std::string text = "<" + std::string(38, 'h') + ">";
    handler_text = text.c_str();
    const std::string program_text = NumberedText(456u << 10);
    constexpr int signals_per_storm = 200;
    Reader storms;
    storms.takes = 1024;
    int signals_sent = 0;
    storms.after_each_read = [&](pid_t child, const std::string& so_far) {
        // The second storm begins well into the second text: a handler that
        // ran between the program's calls would write at once, in the middle.
        const int storm = signals_sent / signals_per_storm;
        const std::size_t start = storm == 0 ? 0 : program_text.size() + (32u << 10);
        const std::size_t due =
            start + 1024u * static_cast<unsigned>(signals_sent % signals_per_storm + 1);
        if (storm < 2 && so_far.size() >= due) {
            ::kill(child, SIGRTMIN);
            ++signals_sent;
        }
    };
    const ChildRun run = OnTerminal(
        [&] {
            CatchWith(SIGRTMIN, WriteInItsColour, SA_RESTART);
            SetTextAttribute(0x07);
            PutText(program_text.c_str());
            SetTextAttribute(0x2F);
            PutText(program_text.c_str());
            PutText("after");
        },
        {}, storms);
    ASSERT_TRUE(ExitedWithZero(run.exit_status)) << "status " << run.exit_status;
    const StormOutput parts = TakeApart(run.output, text, "after");
    EXPECT_EQ(parts.cut, 0u);
    const std::string expected = program_text + program_text + "after";
    EXPECT_TRUE(parts.rest == expected) << Difference(parts.rest, expected);
    EXPECT_EQ(parts.pen_at_mark.fg, 97)
        << "bright white on green, the program's colour after the second storm";
    EXPECT_EQ(parts.pen_at_mark.bg, 42);
}

}  // namespace
