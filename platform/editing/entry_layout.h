// Where an entry's characters stand on the screen, cell by cell: the layout
// alone, from the entry's bytes, the column it starts at and the width of the
// rows. What the screen shows and how the cursor gets there live in
// screen_moves.h; nothing here writes.
//
// The entry is laid out as the console lays out echoed text: from the column
// where the prompt left the cursor, wrapping at the right edge (a wide
// character that does not fit starts the next row, a blank before it), a tab
// as blanks to the next multiple of 8, or to the last column where the row
// has none (a tab in the last column takes no cell), as the terminal's own
// tab stops place it. Positions are counted in cells from
// column 0 of the entry's first row; the rows below are the rows the entry
// wrapped onto, so every move is relative and a scroll changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace console80::editing::drawing {

enum class CellKind : std::uint8_t { kNone, kBlank, kCharacter, kCovered };

// A character cell's bytes are drawn there; a covered cell is the right half
// of the wide character before it; kNone lies past the entry.
struct Cell {
    CellKind kind = CellKind::kNone;
    const unsigned char* bytes = nullptr;
    std::size_t length = 0;
    std::size_t offset = 0;         // the byte offset of the character the cell is drawn for
    bool before_character = false;  // the blank left at a row's end before a wide character
};

// Whether two cells look the same: a blank and a written space do.
bool Same(const Cell& a, const Cell& b);

// The cells of an entry laid out from `start` on rows `width` cells wide, one
// at a time; `utf8` tells how its bytes form characters.
class Cells {
public:
    Cells(const unsigned char* bytes, std::size_t length, long start, int width, bool utf8)
        : bytes_(bytes), length_(length), width_(width), utf8_(utf8), position_(start) {}

    // The position of the cell that Next gives.
    long Position() const { return position_; }

    Cell Next();

private:
    bool TakeCharacter();

    const unsigned char* bytes_;
    std::size_t length_;
    int width_;
    bool utf8_;
    long position_;
    std::size_t at_ = 0;
    int blanks_ = 0;
    bool character_waits_ = false;
    std::size_t character_ = 0;
    std::size_t character_length_ = 0;
    int covered_ = 0;
};

}  // namespace console80::editing::drawing
