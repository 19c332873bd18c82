// Only the making of the cursor and colour sequences that terminal_text.cpp
// sends (its catalogue lists them) lives here: their bytes for a position or
// an attribute, and nothing of the terminal's state.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace console80::platform::terminal {

// A sequence being built: ESC [ parameters final.
struct Sequence {
    char bytes[40];
    std::size_t length = 0;
    void Add(const char* text) {
        while (*text != '\0') bytes[length++] = *text++;
    }
    void AddNumber(unsigned value);
    // Parameters after the first are separated by ';'.
    void AddCode(unsigned code, bool& first);
};

constexpr WORD underline_bit = 0x8000;
constexpr WORD reverse_bit = 0x4000;

inline unsigned ForegroundOf(WORD attribute) { return attribute & 0x0Fu; }
inline unsigned BackgroundOf(WORD attribute) { return (attribute >> 4) & 0x0Fu; }

// 0 resets to the terminal's own look; then what differs from it.
Sequence WholeColour(WORD attribute);
// Only what changed; empty when nothing that the terminal shows did.
Sequence ColourChange(WORD from, WORD to);
// The shortest cursor position: a 1 is left out.
Sequence CursorTo(int row, int column);

}  // namespace console80::platform::terminal
