// colorname and colormatrix as a person sees them on an 80 x 25 terminal, and
// the exact bytes they write when standard output is not a terminal.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pty_session.h"

namespace e2e {
namespace {

const std::string kName = "Morwenna T. Quillfeath";

class ColourProgramsTest : public PtyTest {};

// What the terminal shows of each cell written in turn, in one attribute after
// another. A POSIX program shows each attribute as it is, with the console's
// default colours, foreground 7 and background 0, in the terminal's own. A
// Windows program's attributes are drawn under Wine by Wine's console host,
// which shows background 0 as the terminal's default too, but sends foreground
// 7 as a full reset (which drops the background as well) and sends the
// background again only when it changes: after a foreground 7, the cells of
// the same background stand on the terminal's default one. That is Wine's
// drawing, not the program's; the Windows layer's own tests read the
// attributes back from a console's buffer.
class TerminalColours {
public:
    Cell Next(std::string text, int attribute) {
        const int foreground = attribute % 16;
        const int background = attribute / 16 % 16;
        if (!kConsoleHostReads) {
            return Cell{
                .text = std::move(text), .fg = Shown(foreground, 7), .bg = Shown(background, 0)};
        }
        if (background != background_sent_) {
            background_shown_ = Shown(background, 0);
            background_sent_ = background;
        }
        int foreground_shown = foreground;
        if (foreground == 7) {
            foreground_shown = kDefaultColour;
            background_shown_ = kDefaultColour;
        }
        return Cell{.text = std::move(text), .fg = foreground_shown, .bg = background_shown_};
    }

private:
    static int Shown(int colour, int console_default) {
        return colour == console_default ? kDefaultColour : colour;
    }

    int background_sent_ = -1;
    int background_shown_ = kDefaultColour;
};

// The legend line of one attribute run of the rendering, built by appending:
// GCC's -O3 takes a literal put in front of a temporary string for an
// overlapping copy.
std::string Legend(int id, const Cell& cell) {
    const auto colour = [](int value) {
        return value == kDefaultColour ? std::string("default") : std::to_string(value);
    };
    std::string line = "{";
    line += std::to_string(id);
    line += "} fg=";
    line += colour(cell.fg);
    line += " bg=";
    line += colour(cell.bg);
    line += "\n";
    return line;
}

TEST_F(ColourProgramsTest, ColornameShowsTheNameInFourColours) {
    TerminalColours colours;
    PtySession session(ProgramPath("colorname"));
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(RenderScreen(session.Screen()),
              "{1:Morwenna T. Quillfeath}|\n"
              "|\n"
              "{2:Morwenna T. Quillfeath}|\n"
              "|\n"
              "{3:Morwenna T. Quillfeath}|\n"
              "|\n"
              "{4:Morwenna T. Quillfeath}|\n"
              "cursor 8,0\n" +
                  Legend(1, colours.Next("M", 4)) + Legend(2, colours.Next("M", 1)) +
                  Legend(3, colours.Next("M", 6)) + Legend(4, colours.Next("M", 14)));
}

// Cells 16 r to 16 r + 15 on line r, so that a failure diff stays short.
std::string DescribeCell(int index, const Cell& cell) {
    std::ostringstream out;
    if (index % 16 == 0) out << "cells " << index << "-" << index + 15 << ":";
    out << " {" << cell << "}";
    if (index % 16 == 15) out << "\n";
    return out.str();
}

// One unbroken run of 256 cells from the top left, wrapped by the terminal at
// column 80; cell k in attribute k: foreground k % 16 on background k / 16.

TEST_F(ColourProgramsTest, ColormatrixWritesEveryColourPairOnce) {
    PtySession session(ProgramPath("colormatrix"));
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    const ScreenSnapshot screen = session.Screen();
    const std::string full_row = std::string(80, 'A') + "|\n";
    EXPECT_EQ(RenderScreen(screen, {.attributes = false}),
              full_row + full_row + full_row + std::string(16, 'A') + "|\ncursor 3,16\n");

    std::string expected;
    std::string actual;
    TerminalColours colours;
    for (int k = 0; k < 256; ++k) {
        expected += DescribeCell(k, colours.Next("A", k));
        actual += DescribeCell(k, screen.At(k / 80, k % 80));
    }
    EXPECT_EQ(actual, expected);
}

// Every attribute change in what a program wrote to the terminal: the SGR
// sequence and where it starts.
struct AttributeChange {
    std::string sequence;
    std::size_t at;
};

std::vector<AttributeChange> AttributeChanges(const std::string& output) {
    static const std::regex sgr("\x1b\\[[0-9;]*m");
    std::vector<AttributeChange> changes;
    for (std::sregex_iterator it(output.begin(), output.end(), sgr), end; it != end; ++it) {
        changes.push_back({it->str(), static_cast<std::size_t>(it->position())});
    }
    return changes;
}

// Four attributes, 4, 1, 6 and 14 on background 0, each set right before the
// name it colours; none is set back before the exit. The first goes out whole,
// the others carry only the foreground, the one thing that changed.
TEST_F(ColourProgramsTest, ColornameChangesTheAttributeFourTimesAndNeverResetsIt) {
    if (kConsoleHostReads) GTEST_SKIP() << "the sequences are those of Wine's console host";
    PtySession session(ProgramPath("colorname"));
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    const std::string& output = session.RawOutput();
    const std::vector<AttributeChange> changes = AttributeChanges(output);

    // Console colours 4 (red), 1 (blue), 6 (red + green) and 14 (the bright
    // 6) are terminal colours 1, 4, 3 and the bright 3; background 0 is the
    // terminal's own, which the reset gives.
    const std::string expected[] = {"\x1b[0;31m", "\x1b[34m", "\x1b[33m", "\x1b[93m"};
    ASSERT_EQ(changes.size(), 4u) << "raw output: " << ::testing::PrintToString(output);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("change " + std::to_string(i + 1));
        EXPECT_EQ(changes[i].sequence, expected[i]);
        EXPECT_EQ(output.substr(changes[i].at + changes[i].sequence.size(), kName.size()), kName)
            << "the name follows its attribute";
    }
    const std::size_t last_name = output.rfind(kName);
    ASSERT_NE(last_name, std::string::npos);
    EXPECT_LT(changes.back().at, last_name) << "no attribute change after the last name";
}

// 256 attributes, each set right before its own "A"; the last one stays.
TEST_F(ColourProgramsTest, ColormatrixChangesTheAttributeBeforeEachCellAndNeverResetsIt) {
    if (kConsoleHostReads) GTEST_SKIP() << "the sequences are those of Wine's console host";
    PtySession session(ProgramPath("colormatrix"));
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    const std::string& output = session.RawOutput();
    const std::vector<AttributeChange> changes = AttributeChanges(output);
    ASSERT_EQ(changes.size(), 256u);

    std::string without_changes;
    std::size_t from = 0;
    for (std::size_t k = 0; k < changes.size(); ++k) {
        EXPECT_EQ(output.substr(changes[k].at + changes[k].sequence.size(), 1), "A")
            << "cell " << k;
        without_changes += output.substr(from, changes[k].at - from);
        from = changes[k].at + changes[k].sequence.size();
    }
    without_changes += output.substr(from);
    EXPECT_EQ(without_changes, std::string(256, 'A')) << "only the cells, no line break";
    EXPECT_EQ(changes.back().at + changes.back().sequence.size() + 1, output.size())
        << "the last cell's \"A\" is the last byte written";
}

std::string Repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

struct PipedCase {
    std::string program;
    std::string output;
};

// Without a terminal there is nothing to colour: the text alone, byte for byte.
TEST(ColourProgramsPipedTest, WriteOnlyTheirTextToAPipe) {
    const PipedCase cases[] = {
        {"colorname", Repeated(kName + "\r\n\r\n", 4)},
        {"colormatrix", std::string(256, 'A')},
    };
    for (const PipedCase& row : cases) {
        SCOPED_TRACE(row.program);
        const RunResult result = RunProgram(ProgramPath(row.program));
        EXPECT_EQ(result.status, ExitStatus::Exited(0));
        EXPECT_EQ(result.output, row.output);
        EXPECT_EQ(result.errors, "");
    }
}

TEST(ColourProgramsPipedTest, EndNormallyWhenOutputIsRefused) {
    for (const std::string program : {"colorname", "colormatrix"}) {
        ExpectEndsCleanlyWhenOutputIsRefused(program);
    }
}

}  // namespace
}  // namespace e2e
