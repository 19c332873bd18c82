// What a screen's picture draws for each kind of cell: colours, reverse,
// underline, characters that need escaping or stand alone, and the cursor.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "pty_session.h"
#include "screen_svg.h"

namespace screens {
namespace {

// Turns terminal output into a picture by replaying it on a fresh e2e::ScreenReplay and drawing
// the resulting screen with ScreenSvg under the title "test". The table of cases looks for single
// lines within such a picture, the empty screen is compared as a whole, and colours outside the
// palette must throw. The expected numbers rest on an 80 x 25 screen with cells of 10 x 20 pixels,
// so a change of cell size or of the baseline, underline or cursor offsets changes them.
std::string PictureOf(const std::string& output) {
    e2e::ScreenReplay replay;
    replay.Write(output);
    return ScreenSvg(replay.Screen(), "test");
}

// A case lists just the lines it is about; other lines in the picture, and their order, are not
// checked.
struct Case {
    const char* what;
    std::string output;
    std::vector<std::string> elements;  // each must stand in the picture as one line
};

TEST(ScreenSvgTest, DrawsEachCellAsTheScreenShowsIt) {
    const Case cases[] = {
        {"a colour pair",
         "\x1b[0;31;44mX",
         {R"(<rect x="0" y="0" width="10" height="20" fill="#000080"/>)",
          R"(<text x="0" y="15" fill="#800000">X</text>)"}},
        {"bright colours",
         "\x1b[0;93;107mX",
         {R"(<rect x="0" y="0" width="10" height="20" fill="#ffffff"/>)",
          R"(<text x="0" y="15" fill="#ffff00">X</text>)"}},
        {"reverse swaps the pair",
         "\x1b[0;31;44;7mX",
         {R"(<rect x="0" y="0" width="10" height="20" fill="#800000"/>)",
          R"(<text x="0" y="15" fill="#000080">X</text>)"}},
        {"reverse swaps the terminal's own colours too",
         "\x1b[7mX",
         {R"(<rect x="0" y="0" width="10" height="20" fill="#d0d0d0"/>)",
          R"(<text x="0" y="15" fill="#1c1c1c">X</text>)"}},
        {"an underline in the foreground colour, blanks included",
         "\x1b[0;32;4mab \x1b[0m",
         {R"(<text x="0 10" y="15" fill="#008000">ab</text>)",
          R"(<rect x="0" y="17" width="30" height="1" fill="#008000"/>)"}},
        {"one run per colour, split at blanks",
         "ab cd\x1b[0;36mef",
         {R"(<text x="0 10" y="15" fill="#d0d0d0">ab</text>)",
          R"(<text x="30 40" y="15" fill="#d0d0d0">cd</text>)",
          R"(<text x="50 60" y="15" fill="#008080">ef</text>)"}},
        {"markup characters escaped",
         "<&>\"",
         {R"(<text x="0 10 20 30" y="15" fill="#d0d0d0">&lt;&amp;&gt;&quot;</text>)"}},
        {"a glyph past ASCII stands alone",
         "a\u263Ab",
         {R"(<text x="0" y="15" fill="#d0d0d0">a</text>)",
          "<text x=\"10\" y=\"15\" fill=\"#d0d0d0\">\u263A</text>",
          R"(<text x="20" y="15" fill="#d0d0d0">b</text>)"}},
        {"a wide character covers two cells",
         "\x1b[0;45m\u65e5x",
         {"<text x=\"0\" y=\"15\" fill=\"#d0d0d0\">\u65e5</text>",
          R"(<rect x="0" y="0" width="30" height="20" fill="#800080"/>)",
          R"(<text x="20" y="15" fill="#d0d0d0">x</text>)"}},
        {"an erase fills its cells with the background",
         "\x1b[2;1H\x1b[0;42m\x1b[K",
         {R"(<rect x="0" y="20" width="800" height="20" fill="#008000"/>)"}},
        {"the cursor as a bar in its cell's foreground colour",
         "\x1b[3;5H\x1b[0;34mX\x1b[3;5H",
         {R"(<rect x="40" y="57" width="10" height="3" fill="#000080"/>)"}},
        {"the cursor on an empty cell",
         "\x1b[25;80H",
         {R"(<rect x="790" y="497" width="10" height="3" fill="#d0d0d0"/>)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string picture = PictureOf(c.output);
        for (const std::string& element : c.elements) {
            // The newlines on both sides make the element match a whole line, so a longer text run
            // that merely contains it does not pass.
            EXPECT_NE(picture.find("\n" + element + "\n"), std::string::npos)
                << element << "\nnot in:\n"
                << picture;
        }
    }
}

// Pins the order of the layers, which matters because SVG paints later elements over earlier ones:
// backgrounds, glyphs, underlines, then the cursor. The three groups are empty because cells in
// the terminal's own background get no rectangle and cells without a character get no text or
// underline.
TEST(ScreenSvgTest, AnEmptyScreenIsTheTerminalBackgroundAndTheCursor) {
    EXPECT_EQ(PictureOf(""),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"500\" "
              "viewBox=\"0 0 800 500\">\n"
              "<title>test</title>\n"
              "<rect x=\"0\" y=\"0\" width=\"800\" height=\"500\" fill=\"#1c1c1c\"/>\n"
              "<g>\n</g>\n"
              "<g font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"16\">\n"
              "</g>\n"
              "<g>\n</g>\n"
              "<rect x=\"0\" y=\"17\" width=\"10\" height=\"3\" fill=\"#d0d0d0\"/>\n"
              "</svg>\n");
}

// A picture in other colours would show something no console can.
TEST(ScreenSvgTest, RefusesColoursBeyondTheConsoles16) {
    // The first sets a foreground by index in the 256-colour palette, the second a background by
    // direct RGB, so both sides of a cell are tried. The X is needed: an attribute alone colours
    // no cell.
    for (const std::string sequence : {"\x1b[38;5;100mX", "\x1b[48;2;1;2;3mX"}) {
        // Leaves out the escape byte, so that a failure message does not recolour the terminal it
        // is printed on.
        SCOPED_TRACE(sequence.substr(1));
        EXPECT_THROW(PictureOf(sequence), std::invalid_argument);
    }
}

}  // namespace
}  // namespace screens
