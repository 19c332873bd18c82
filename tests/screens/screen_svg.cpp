#include "screen_svg.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace screens {
namespace {

using e2e::Cell;
using e2e::ScreenSnapshot;

// Where each glyph's baseline, underline and cursor bar stand within its cell.
constexpr int kBaseline = 15;
constexpr int kUnderlineTop = 17;
constexpr int kUnderlineHeight = 1;
constexpr int kCursorTop = 17;
constexpr int kCursorHeight = 3;
constexpr int kFontSize = 16;

constexpr std::array<std::string_view, 16> kConsolePalette = {
    "#000000", "#000080", "#008000", "#008080", "#800000", "#800080", "#808000", "#c0c0c0",
    "#808080", "#0000ff", "#00ff00", "#00ffff", "#ff0000", "#ff00ff", "#ffff00", "#ffffff",
};

std::string_view Hex(int colour, std::string_view terminal_default) {
    if (colour == e2e::kDefaultColour) return terminal_default;
    return ConsoleColourHex(colour);
}

// What a cell shows: its colours after reverse, and whether it is underlined.
// A cell that holds no character shows only its background: terminal
// emulators differ in what else an erase leaves in it.
struct Look {
    std::string_view fg;
    std::string_view bg;
    bool underline = false;
    bool bold = false;
};

Look LookOf(const Cell& cell) {
    if (cell.text.empty()) {
        return {Hex(e2e::kDefaultColour, kTerminalForeground), Hex(cell.bg, kTerminalBackground)};
    }
    const std::string_view fg = Hex(cell.fg, kTerminalForeground);
    const std::string_view bg = Hex(cell.bg, kTerminalBackground);
    if (cell.reverse) {
        // Reversed, the terminal's own colours swap too.
        return {cell.bg == e2e::kDefaultColour ? kTerminalBackground : bg,
                cell.fg == e2e::kDefaultColour ? kTerminalForeground : fg, cell.underline,
                cell.bold};
    }
    return {fg, bg, cell.underline, cell.bold};
}

std::string Number(int value) { return std::to_string(value); }

std::string Rect(int x, int y, int width, int height, std::string_view fill) {
    return "<rect x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + Number(width) +
           "\" height=\"" + Number(height) + "\" fill=\"" + std::string(fill) + "\"/>\n";
}

std::string Escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default:
                // XML 1.0 has no place for C0 controls, not even as references.
                if (static_cast<unsigned char>(c) < 0x20) {
                    throw std::invalid_argument("a control character in a cell");
                }
                escaped += c;
        }
    }
    return escaped;
}

// Runs of neighbouring cells that share a value: [begin, end) and the value.
template <typename Value>
struct Run {
    int begin;
    int end;
    Value value;
};

template <typename Value>
std::vector<Run<Value>> RunsOf(const std::vector<Value>& values) {
    std::vector<Run<Value>> runs;
    for (int col = 0; col < static_cast<int>(values.size()); ++col) {
        if (!runs.empty() && runs.back().value == values[col]) {
            runs.back().end = col + 1;
        } else {
            runs.push_back({col, col + 1, values[col]});
        }
    }
    return runs;
}

// The right half of a wide character looks like the character it belongs to.
std::vector<Look> RowLooks(const std::vector<Cell>& row) {
    std::vector<Look> looks;
    for (std::size_t col = 0; col < row.size(); ++col) {
        looks.push_back(row[col].width == 0 && col > 0 ? looks.back() : LookOf(row[col]));
    }
    return looks;
}

template <typename ValueOf>
auto RowValues(const std::vector<Look>& looks, ValueOf value_of) {
    std::vector<std::string_view> values;
    for (const Look& look : looks) values.push_back(value_of(look));
    return values;
}

std::string Backgrounds(const ScreenSnapshot& screen) {
    std::string out;
    for (int row = 0; row < screen.rows; ++row) {
        const auto backgrounds =
            RowValues(RowLooks(screen.cells[row]), [](const Look& look) { return look.bg; });
        for (const auto& run : RunsOf(backgrounds)) {
            if (run.value == kTerminalBackground) continue;
            out += Rect(run.begin * kCellWidth, row * kCellHeight,
                        (run.end - run.begin) * kCellWidth, kCellHeight, run.value);
        }
    }
    return out;
}

bool IsPlainAscii(const std::string& text) {
    return text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80;
}

bool ShowsGlyph(const Cell& cell) {
    return !cell.text.empty() && cell.text != " " && cell.width > 0;
}

// One text element per run of glyphs in one colour and weight, each glyph
// placed at its cell's left edge, so that the grid holds whatever the font.
// A glyph past ASCII stands alone: renderers count its characters differently.
std::string Glyphs(const ScreenSnapshot& screen) {
    std::string out;
    for (int row = 0; row < screen.rows; ++row) {
        const std::vector<Cell>& cells = screen.cells[row];
        const std::vector<Look> looks = RowLooks(cells);
        int col = 0;
        while (col < screen.cols) {
            if (!ShowsGlyph(cells[col])) {
                ++col;
                continue;
            }
            const Look& look = looks[col];
            std::string positions = Number(col * kCellWidth);
            std::string text = cells[col].text;
            int next = col + 1;
            if (IsPlainAscii(cells[col].text)) {
                while (next < screen.cols && ShowsGlyph(cells[next]) &&
                       IsPlainAscii(cells[next].text) && looks[next].fg == look.fg &&
                       looks[next].bold == look.bold) {
                    // Appended piece by piece: GCC's -O3 takes " " put in front of
                    // the temporary for an overlapping copy (-Wrestrict).
                    positions += ' ';
                    positions += Number(next * kCellWidth);
                    text += cells[next].text;
                    ++next;
                }
            }
            out += "<text x=\"" + positions + "\" y=\"" + Number(row * kCellHeight + kBaseline) +
                   "\" fill=\"" + std::string(look.fg) + "\"" +
                   (look.bold ? " font-weight=\"bold\"" : "") + ">" + Escaped(text) + "</text>\n";
            col = next;
        }
    }
    return out;
}

std::string Underlines(const ScreenSnapshot& screen) {
    std::string out;
    for (int row = 0; row < screen.rows; ++row) {
        // An underline is drawn in its cell's foreground colour.
        const auto underlines = RowValues(RowLooks(screen.cells[row]), [](const Look& look) {
            return look.underline ? look.fg : std::string_view();
        });
        for (const auto& run : RunsOf(underlines)) {
            if (run.value.empty()) continue;
            out += Rect(run.begin * kCellWidth, row * kCellHeight + kUnderlineTop,
                        (run.end - run.begin) * kCellWidth, kUnderlineHeight, run.value);
        }
    }
    return out;
}

// The bar takes the foreground colour of the cell it stands in, as a
// console's cursor does, so that it shows on any background.
std::string CursorBar(const ScreenSnapshot& screen) {
    const e2e::Cursor& cursor = screen.cursor;
    const Look look = LookOf(screen.At(cursor.row, cursor.col));
    return Rect(cursor.col * kCellWidth, cursor.row * kCellHeight + kCursorTop, kCellWidth,
                kCursorHeight, look.fg);
}

void CheckColours(const ScreenSnapshot& screen) {
    for (const auto& row : screen.cells) {
        for (const Cell& cell : row) {
            if (cell.fg == e2e::kOtherColour || cell.bg == e2e::kOtherColour) {
                throw std::invalid_argument("a cell in a colour outside the console's 16: " +
                                            cell.text);
            }
        }
    }
}

}  // namespace

std::string_view ConsoleColourHex(int colour) { return kConsolePalette.at(colour); }

std::string ScreenSvg(const ScreenSnapshot& screen, std::string_view title) {
    CheckColours(screen);
    const std::string width = Number(screen.cols * kCellWidth);
    const std::string height = Number(screen.rows * kCellHeight);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
           "\" viewBox=\"0 0 " + width + " " + height + "\">\n" + "<title>" + Escaped(title) +
           "</title>\n" +
           Rect(0, 0, screen.cols * kCellWidth, screen.rows * kCellHeight, kTerminalBackground) +
           "<g>\n" + Backgrounds(screen) + "</g>\n" +
           "<g font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"" +
           Number(kFontSize) + "\">\n" + Glyphs(screen) + "</g>\n" + "<g>\n" + Underlines(screen) +
           "</g>\n" + CursorBar(screen) + "</svg>\n";
}

}  // namespace screens
