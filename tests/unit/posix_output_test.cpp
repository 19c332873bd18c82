// The POSIX terminal layer's output: the exact bytes a terminal or a file gets.
// Each case runs in a child process whose standard output is a pseudo-terminal,
// a pipe, or a refusing file, so the test process's own output is untouched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/unit/write_calls.h"

namespace {

using platform::COORD;
using platform::STD_OUTPUT_HANDLE;
using platform::WORD;

void Write(std::string_view bytes) {
    platform::WriteConsoleA(platform::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(),
                            static_cast<platform::DWORD>(bytes.size()), nullptr, nullptr);
}
void Move(short x, short y) {
    platform::SetConsoleCursorPosition(platform::GetStdHandle(STD_OUTPUT_HANDLE), COORD{x, y});
}
void Attribute(WORD attribute) {
    platform::SetConsoleTextAttribute(platform::GetStdHandle(STD_OUTPUT_HANDLE), attribute);
}

struct ChildRun {
    int exit_status = -1;
    std::string output;
};

std::string ReadAll(int fd) {
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) {
            bytes.append(chunk, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return bytes;  // end of file, or EIO once the pty's child has gone
        }
    }
}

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
ChildRun OnTerminal(const std::function<void()>& body, const Environment& environment = {}) {
    int master = -1;
    winsize size{25, 80, 0, 0};
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        if (std::getenv("CI") != nullptr) ADD_FAILURE() << "no pseudo-terminal in CI";
        return {};
    }
    if (child == 0) {
        termios mode{};
        ::tcgetattr(STDOUT_FILENO, &mode);
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        ::tcsetattr(STDOUT_FILENO, TCSANOW, &mode);
        DescribeTerminal(environment);
        body();
        platform::ExitProcess(0);
    }
    ChildRun run;
    run.output = ReadAll(master);
    run.exit_status = Reap(child);
    ::close(master);
    return run;
}

// Runs body in a child whose stdout is a pipe.
ChildRun OnPipe(const std::function<void()>& body) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
        body();
        platform::ExitProcess(0);
    }
    ::close(ends[1]);
    ChildRun run;
    run.output = ReadAll(ends[0]);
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
        platform::ExitProcess(0);
    }
    return Reap(child);
}

bool ExitedWithZero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

void MarkCursorAndColour() {
    Write("a");
    Move(20, 3);
    Attribute(0x1E);
    Write("b");
}

// One-based positions in their shortest form: a 1 is left out.
TEST(PosixOutput, TerminalGetsCursorMovesAsOneBasedPositions) {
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
TEST(PosixOutput, TheFirstColourIsStatedWholeWithTheTerminalsColourOrder) {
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
        {0xC007, "\x1b[0;4;7m"},
        {0x3F07, "\x1b[0m"},       // the other high bits are not shown
    };
    for (const Case& c : cases) {
        const ChildRun run = OnTerminal([&] { Attribute(c.attribute); });
        EXPECT_EQ(run.output, c.sequence) << std::hex << c.attribute;
    }
}

// After the first, a colour change carries only what changed, or the whole
// attribute where that is shorter; nothing when nothing shown changed.
TEST(PosixOutput, AColourChangeCarriesOnlyWhatChanged) {
    struct Case {
        WORD from;
        WORD to;
        std::string sequence;
    };
    const Case cases[] = {
        {0x04, 0x01, "\x1b[34m"},        // the foreground alone
        {0x1E, 0x2E, "\x1b[42m"},        // the background alone
        {0x1E, 0x07, "\x1b[0m"},         // back to the terminal's own: a reset is shorter
        {0x1E, 0x17, "\x1b[39m"},        // the terminal's own foreground
        {0x1E, 0x0E, "\x1b[49m"},        // the terminal's own background
        {0x07, 0x8007, "\x1b[4m"},       // underline on
        {0x8004, 0x04, "\x1b[24m"},      // and off
        {0x8007, 0x07, "\x1b[0m"},       // off, where a reset is shorter
        {0x07, 0x4007, "\x1b[7m"},       // reverse on
        {0x4004, 0x4001, "\x1b[34m"},    // reverse stays
        {0x0C, 0x91, "\x1b[34;104m"},    // both colours
        {0x1E, 0x3F1E, ""},               // the high bits show nothing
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
        EXPECT_EQ(run.output.substr(bar + 1), c.sequence)
            << std::hex << c.from << " to " << c.to;
    }
}

TEST(PosixOutput, ControlBytesOtherThanTheConsolesOwnShowAsGlyphs) {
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
        {"\xc3\xa9", "\xc3\xa9"},     // UTF-8 text passes
        {"\xc2\x9b" "31m", "\uFFFD" "31m"},  // but not an 8-bit CSI in UTF-8 form
        {"\xc2\x80", "\uFFFD"},      // nor either end of the 8-bit controls
        {"\xc2\x9f", "\uFFFD"},
        {"\xc2\xa0", "\xc2\xa0"},     // the first character past them passes
        {"\xc2\xc2\x9b", "\u252C\u252C\u00A2"},  // not UTF-8: glyphs, a CSI none
        {"\xc2", "\u252C"},           // a held lead byte goes out at the exit as its glyph
    };
    for (const Case& c : cases) {
        const ChildRun run = OnTerminal([&] { Write(c.written); });
        EXPECT_EQ(run.output, c.shown) << "written: " << ::testing::PrintToString(c.written);
    }
}

TEST(PosixOutput, AHeldLeadByteGoesOutAsItsGlyphBeforeAnEscapeSequence) {
    const ChildRun run = OnTerminal([] {
        Write("\xc2");
        Move(0, 0);
        Write("\x9b");
    });
    EXPECT_EQ(run.output, "\u252C\x1b[H\u00A2");
}

TEST(PosixOutput, APauseShowsAHeldLeadByteAsItsGlyphInAWriteOfItsOwn) {
    const ChildRun run = OnTerminal([] {
        Write("\xc2");
        const long before = WriteCalls();
        platform::Sleep(1);
        if (WriteCalls() >= 0 && WriteCalls() - before != 1) std::_Exit(3);
        Write("\x9b" "31m");
    });
    EXPECT_TRUE(ExitedWithZero(run.exit_status)) << "one write at the pause";
    EXPECT_EQ(run.output, "\u252C\u00A2" "31m");
}

// A text that is UTF-8 passes; in any other, each byte from 0x80 shows as its
// code page 437 glyph in UTF-8, also where two of them happen to pair into a
// UTF-8 character (DB B0, CD BB).
TEST(PosixOutput, TextThatIsNotUtf8ShowsItsCodePage437Glyphs) {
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

TEST(PosixOutput, ASequenceCutByTheEndOfATextWaitsForTheNextText) {
    ExpectShown({
        {"two texts", [] { Write("caf\xc3"); Write("\xa9"); }, "caf\xc3\xa9"},
        {"four texts", [] { Write("\xf0"); Write("\x9f"); Write("\x98"); Write("\x80"); }, "\xf0\x9f\x98\x80"},
        {"an empty text between", [] { Write("\xe2\x82"); Write(""); Write("\xac"); }, "\xe2\x82\xac"},
        {"the next text is not UTF-8", [] { Write("\xe2\x82"); Write("\xac\xdb\xdb"); },
         "\u0393\u00E9\u00BC\u2588\u2588"},
        {"the next byte breaks it", [] { Write("\xe2\x82"); Write("A"); }, "\u0393\u00E9" "A"},
        {"an 8-bit control", [] { Write("\xc2"); Write("\x9b" "31m"); }, "\uFFFD" "31m"},
    });
}

// The text after starts anew: A9 alone is U+2310, after the held C3 it would be U+00E9.
TEST(PosixOutput, WhatATextLeftHeldShowsAsGlyphsBeforeWhatIsNotText) {
    ExpectShown({
        {"a cursor move", [] { Write("\xe2\x82"); Move(0, 0); }, "\u0393\u00E9\x1b[H"},
        {"a colour change", [] { Write("\xf0\x9f\x98"); Attribute(0x1E); },
         "\u2261\u0192\u00FF\x1b[0;93;44m"},
        {"a pause", [] { Write("\xc3"); platform::Sleep(0); Write("\xa9"); }, "\u251C\u2310"},
        {"a read",
         [] {
             Write("\xc3");
             ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
             char line[8];
             platform::ReadConsoleA(platform::GetStdHandle(platform::STD_INPUT_HANDLE), line,
                                    sizeof line, nullptr, nullptr);
             Write("\xa9");
         },
         "\u251C\u2310"},
        {"the exit", [] { Write("caf\xc3"); }, "caf\u251C"},
        {"another descriptor",
         [] {
             Write("\xc3");
             platform::WriteConsoleA(STDERR_FILENO, "x", 1, nullptr, nullptr);
             Write("\xa9");
         },
         "\u251Cx\u2310"},
    });
}

// A dumb terminal keeps the control glyphs and the replacement character alone:
// a held C2 waits across a pause and goes out as it is at the exit.
TEST(PosixOutput, ADumbTerminalShowsNoCodePageGlyphs) {
    ExpectShown(
        {
            {"bytes that are not UTF-8", [] { Write("\xe9\xff\x80\xdb\xdb\x01"); },
             "\xe9\xff\x80\xdb\xdb\u263A"},
            {"an 8-bit control", [] { Write("\xc2\x9b"); }, "\uFFFD"},
            {"a pause", [] { Write("\xc2"); platform::Sleep(0); Write("\x9b"); }, "\uFFFD"},
            {"the exit", [] { Write("\xe2\x82\xc2"); }, "\xe2\x82\xc2"},
        },
        {{"TERM", "dumb"}});
}

// More than the 16 KiB buffer holds once translated: every glyph arrives whole.
TEST(PosixOutput, ALongTextArrivesWholeOnATerminal) {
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
TEST(PosixOutput, AnEightBitTerminalGetsNoControlFromText) {
    struct Case {
        std::string written;
        std::string shown;
    };
    const Case cases[] = {
        {"\x9b" "31m", "?31m"},
        {"\x1b[31m", "?[31m"},
        {"\x80\x9f\x90\x7f", "????"},
        {"\xa0\xe9\xff", "\xa0\xe9\xff"},  // the set's own characters pass
        {"\xc2\x9b", "\xc2?"},              // nothing is held back for UTF-8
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
TEST(PosixOutput, TheLocaleVariablesNameTheCharacterSet) {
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

TEST(PosixOutput, ADumbTerminalGetsTextButNoCursorOrColour) {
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
TEST(PosixOutput, OnATerminalEachOperationIsOutInOneWrite) {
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
            if (writes != (terminal ? operations[i].terminal_writes : 0)) std::_Exit(10 + static_cast<int>(i));
        }
        const long before = WriteCalls();
        platform::Sleep(0);
        if (WriteCalls() - before != (terminal ? 0 : 1)) std::_Exit(9);
    };
    const ChildRun on_terminal = OnTerminal([&] { count_each(true); });
    EXPECT_TRUE(ExitedWithZero(on_terminal.exit_status))
        << "terminal, exit code " << WEXITSTATUS(on_terminal.exit_status);
    const ChildRun on_pipe = OnPipe([&] { count_each(false); });
    EXPECT_TRUE(ExitedWithZero(on_pipe.exit_status))
        << "pipe, exit code " << WEXITSTATUS(on_pipe.exit_status);
}

TEST(PosixOutput, APipeGetsTheBytesExactlyAndNoCursorOrColour) {
    std::string every_byte;
    for (int value = 0; value < 256; ++value) every_byte += static_cast<char>(value);
    const ChildRun run = OnPipe([&] {
        MarkCursorAndColour();
        Write(every_byte);
    });
    EXPECT_TRUE(ExitedWithZero(run.exit_status));
    EXPECT_EQ(run.output, "ab" + every_byte);
}

TEST(PosixOutput, ALargeWriteArrivesWhole) {
    const std::string big(200000, 'x');
    const ChildRun run = OnPipe([&] { Write(big); });
    EXPECT_EQ(run.output.size(), big.size());
    EXPECT_EQ(run.output, big);
}

TEST(PosixOutput, RefusedWritesNeverEndTheProgramWithAnError) {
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
    platform::Sleep(0);
}

bool BrokenPipeWaits() {
    sigset_t waiting;
    sigpending(&waiting);
    return sigismember(&waiting, SIGPIPE) == 1;
}

// The library's own refused writes never raise SIGPIPE at the program, and
// leave its disposition as it was: the program's own write to the same pipe
// still meets the default, which ends it.
TEST(PosixOutput, SigpipeStaysAsTheProgramSetIt) {
    const int status = ExitStatusWith(ReaderGone, [] {
        ::signal(SIGPIPE, SIG_DFL);
        WriteAndSend();
        struct sigaction now{};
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
TEST(PosixOutput, AWaitingSigpipeStaysAndNoneIsAdded) {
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

TEST(PosixOutput, OutputIsOnTheTerminalBeforeAPause) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        Write("before");
        platform::Sleep(2000);
        Write("after");
        platform::ExitProcess(0);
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

TEST(PosixOutput, SleepLastsItsFullTimeThroughSignals) {
    const pid_t child = ::fork();
    if (child == 0) {
        struct sigaction quiet{};
        quiet.sa_handler = IgnoreAlarm;
        ::sigaction(SIGUSR1, &quiet, nullptr);
        const auto start = std::chrono::steady_clock::now();
        platform::Sleep(600);
        const auto slept = std::chrono::steady_clock::now() - start;
        std::_Exit(slept >= std::chrono::milliseconds(600) ? 0 : 1);
    }
    for (int i = 0; i < 5; ++i) {
        ::usleep(50000);
        ::kill(child, SIGUSR1);
    }
    EXPECT_TRUE(ExitedWithZero(Reap(child))) << "an interrupted sleep goes on for the rest";
}

}  // namespace
