// Text in the console's code page on a UTF-8 terminal, as the terminal shows
// it: a text that is UTF-8 passes, in any other every byte from 0x80 shows its
// code page 437 glyph, and a sequence cut by the end of a text waits for the
// next text or, before anything else, shows as its glyphs. Written through a small program that
// makes the library calls its arguments name.
#include <string>
#include <string_view>
#include <vector>

#include "pty_session.h"
#include "target_command.h"

namespace e2e {
namespace {

const std::string kFixture = E2E_TEXT_FIXTURE_PATH;

class CodePageTest : public PtyTest {};

// The call that writes these bytes with PutText.
std::string Text(std::string_view bytes) {
    constexpr char digits[] = "0123456789ABCDEF";
    std::string call = "t:";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        call += digits[byte >> 4];
        call += digits[byte & 0x0F];
    }
    return call;
}

// Runs the calls on a terminal of a UTF-8 locale, whatever the tests' own,
// through /usr/bin/env, a host program.
std::vector<std::string> OnUtf8Terminal(const std::vector<std::string>& calls) {
    std::vector<std::string> args{"LC_ALL=C.UTF-8"};
    for (std::string& word : test_support::TargetCommand(kFixture, calls)) {
        args.push_back(std::move(word));
    }
    return args;
}

ScreenSnapshot ScreenAfter(const std::vector<std::string>& calls) {
    PtySession session(kHostProgram, "/usr/bin/env", OnUtf8Terminal(calls));
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    return session.Screen();
}

// Each byte alone, between blanks, 16 to a row.
TEST_F(CodePageTest, EveryByteFrom0x80AloneShowsItsCodePage437Glyph) {
    std::vector<std::string> calls;
    for (int row = 0; row < 8; ++row) {
        std::string bytes;
        for (int column = 0; column < 16; ++column) {
            bytes += static_cast<char>(0x80 + row * 16 + column);
            bytes += ' ';
        }
        calls.push_back(Text(bytes + "\r\n"));
    }
    EXPECT_EQ(ScreenAfter(calls).Rows(),
              "\u00C7 \u00FC \u00E9 \u00E2 \u00E4 \u00E0 \u00E5 \u00E7 "
              "\u00EA \u00EB \u00E8 \u00EF \u00EE \u00EC \u00C4 \u00C5|\n"
              "\u00C9 \u00E6 \u00C6 \u00F4 \u00F6 \u00F2 \u00FB \u00F9 "
              "\u00FF \u00D6 \u00DC \u00A2 \u00A3 \u00A5 \u20A7 \u0192|\n"
              "\u00E1 \u00ED \u00F3 \u00FA \u00F1 \u00D1 \u00AA \u00BA "
              "\u00BF \u2310 \u00AC \u00BD \u00BC \u00A1 \u00AB \u00BB|\n"
              "\u2591 \u2592 \u2593 \u2502 \u2524 \u2561 \u2562 \u2556 "
              "\u2555 \u2563 \u2551 \u2557 \u255D \u255C \u255B \u2510|\n"
              "\u2514 \u2534 \u252C \u251C \u2500 \u253C \u255E \u255F "
              "\u255A \u2554 \u2569 \u2566 \u2560 \u2550 \u256C \u2567|\n"
              "\u2568 \u2564 \u2565 \u2559 \u2558 \u2552 \u2553 \u256B "
              "\u256A \u2518 \u250C \u2588 \u2584 \u258C \u2590 \u2580|\n"
              "\u03B1 \u00DF \u0393 \u03C0 \u03A3 \u03C3 \u00B5 \u03C4 "
              "\u03A6 \u0398 \u03A9 \u03B4 \u221E \u03C6 \u03B5 \u2229|\n"
              "\u2261 \u00B1 \u2265 \u2264 \u2320 \u2321 \u00F7 \u2248 "
              "\u00B0 \u2219 \u00B7 \u221A \u207F \u00B2 \u25A0 \u00A0|\n");
}

struct Case {
    const char* what;
    std::string written;
    std::string shown;
};

TEST_F(CodePageTest, Utf8PassesAndInAnyOtherTextEveryByteShowsItsGlyph) {
    const Case cases[] = {
        {"the drawing bytes of console programs", "\xDB\xDB\xB0\xB1\xB2 \xC9\xCD\xBB",
         "\u2588\u2588\u2591\u2592\u2593 \u2554\u2550\u2557"},
        {"a 2-byte character", "caf\xC3\xA9", "caf\u00E9"},
        {"a 3-byte character", "\xE2\x82\xAC 5", "\u20AC 5"},
        {"a 4-byte character", "\xF0\x9D\x84\x9E clef", "\U0001D11E clef"},
        {"a lead byte without its continuation",
         "\xC3 \xE2\x82"
         "A",
         "\u251C \u0393\u00E9"
         "A"},
        {"an overlong form", "\xC0\xAF \xE0\x80\xAF \xF0\x80\x80\xAF",
         "\u2514\u00BB \u03B1\u00C7\u00BB \u2261\u00C7\u00C7\u00BB"},
        {"a surrogate", "\xED\xA0\x80", "\u03C6\u00E1\u00C7"},
        {"past U+10FFFF", "\xF4\x90\x80\x80 \xF5\x80", "\u2320\u00C9\u00C7\u00C7 \u2321\u00C7"},
        {"a whole character after a cut one: not UTF-8 as a whole", "\xE2\x82\xE2\x82\xAC",
         "\u0393\u00E9\u0393\u00E9\u00BC"},
        {"an 8-bit control in UTF-8 form",
         "\xC2\x9B"
         "31m",
         "\uFFFD"
         "31m"},
    };
    std::vector<std::string> calls;
    std::string rows;
    for (const Case& c : cases) {
        calls.push_back(Text(c.written + "\r\n"));
        rows += std::string(c.shown) + "|\n";
    }
    EXPECT_EQ(ScreenAfter(calls).Rows(), rows);
}

TEST_F(CodePageTest, ASequenceSplitAcrossTextsShowsWhole) {
    const ScreenSnapshot screen =
        ScreenAfter({Text("caf\xC3"), Text("\xA9!\r\n"), Text("\xF0"), Text("\x9D\x84"),
                     Text("\x9E"), Text("\r\n\xE2\x82"), Text("\xAC")});
    EXPECT_EQ(RenderScreen(screen),
              "caf\u00E9!|\n"
              "\U0001D11E|\n"
              "\u20AC|\n"
              "cursor 2,1\n");
}

// A cursor move, a pause, a read, a colour change and the exit each show what
// the text before them left held; the text after starts anew.
TEST_F(CodePageTest, ACutSequenceShowsItsGlyphsBeforeWhatIsNotText) {
    PtySession session(
        kHostProgram, "/usr/bin/env",
        OnUtf8Terminal({Text("\xE2\x82"), "m:0,10", Text("\xAC"), "m:1,0", Text("\xF0\x9D\x84"),
                        "p", Text("\x9E"), "m:2,0", Text("\xC3"), "k", Text("\xA9"), "m:3,0",
                        Text("\xC3"), "a:1E", Text("\xA9"), "m:4,0", Text("caf\xC3")}));
    ASSERT_EQ(session.WaitForInput(), kRawMode);
    EXPECT_EQ(session.Screen().RowText(2).substr(0, 3), "\u251C") << "shown before the read";
    session.Type("x");
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(RenderScreen(session.Screen()),
              "\u0393\u00E9        \u00BC|\n"
              "\u2261\u00A5\u00E4\u20A7|\n"
              "\u251C\u2310|\n"
              "\u251C{1:\u2310}|\n"
              "{1:caf\u251C}|\n"
              "cursor 4,4\n"
              "{1} fg=14 bg=1\n");
}

}  // namespace
}  // namespace e2e
