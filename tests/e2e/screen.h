// A snapshot of the emulated terminal's screen, and its readable rendering.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace e2e {

// Colours are console colour numbers: bit 0 blue, bit 1 green, bit 2 red,
// bit 3 intensity. The terminal's palette index has red and blue the other way
// round, so terminal index 1 (red) is console colour 4.
inline constexpr int kDefaultColour = -1;  // the terminal's own default colour
inline constexpr int kOtherColour = -2;    // a 256-colour index past 15 or an RGB colour

// Terminal palette index 0-15 -> console colour number (the mapping is its own inverse).
constexpr int ConsoleColourFromTerminalIndex(int index) {
    return (index & 0b1010) | ((index & 0b0001) << 2) | ((index & 0b0100) >> 2);
}

struct Cell {
    // The cell's characters as UTF-8; "" for a cell never written or erased
    // (libvterm keeps no blank there), and for the right half of a wide character.
    std::string text;
    int width = 1;  // 2 for a wide character, 0 for the right half that it covers
    int fg = kDefaultColour;
    int bg = kDefaultColour;
    bool reverse = false;
    bool underline = false;
    bool bold = false;

    friend bool operator==(const Cell&, const Cell&) = default;
};
std::ostream& operator<<(std::ostream& out, const Cell& cell);

struct Cursor {
    int row = 0;
    int col = 0;
    friend bool operator==(const Cursor&, const Cursor&) = default;
};
std::ostream& operator<<(std::ostream& out, const Cursor& cursor);

struct ScreenSnapshot {
    int rows = 0;
    int cols = 0;
    std::vector<std::vector<Cell>> cells;  // [row][col]
    // 0-based. After a character in the last column the terminal holds the
    // cursor on that column with a wrap pending: 80 characters from column 0
    // leave it at column 79, and the next character lands at the next row.
    Cursor cursor;

    const Cell& At(int row, int col) const { return cells.at(row).at(col); }
    // The row's characters, empty cells as blanks.
    std::string RowText(int row) const;
    // Text-only rendering: RenderScreen without attributes and cursor.
    std::string Rows() const;
};

struct RenderOptions {
    bool attributes = true;  // mark attribute runs {id:text} and add their legend
    bool cursor = true;      // add the line "cursor R,C"
};

// One line per row ending in '|', trailing default blanks trimmed; trailing
// empty rows are left out (the screen height is fixed, so nothing is lost).
// Then "cursor R,C". With attributes, every run of cells whose look differs
// from the terminal default is written {id:text}, ids numbered from 1 in order
// of first appearance, and a legend line per id follows:
//   {1} fg=4 bg=default [reverse] [underline] [bold]
// Cells that hold no character (never written, or erased) count only by their
// background: libvterm versions differ in what else an erase copies into them.
std::string RenderScreen(const ScreenSnapshot& screen, RenderOptions options = {});

}  // namespace e2e
