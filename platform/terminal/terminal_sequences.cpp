// Only the bytes of the cursor and colour sequences live here: the numbers
// and codes for a position or an attribute, in the shortest form the
// catalogue of terminal_text.cpp gives.

#include "platform/terminal/terminal_sequences.h"

#include "platform/shared/control_sequences.h"

namespace console80::platform::terminal {
namespace {

// Console colour bits are blue 1, green 2, red 4; the terminal's are red 1,
// green 2, blue 4.
unsigned TerminalColour(unsigned console_colour) {
    return ((console_colour & 1u) << 2) | (console_colour & 2u) | ((console_colour & 4u) >> 2);
}

// Intensity means the bright colours, never bold. Foreground 7 and background
// 0 are the console's own colours, drawn as the terminal's own, so that
// attribute 7 gives a light-themed terminal its own look back.
unsigned ForegroundCode(unsigned colour) {
    if (colour == 7) {
        return 39;
    }
    return ((colour & 8u) != 0 ? 90u : 30u) + TerminalColour(colour);
}

unsigned BackgroundCode(unsigned colour) {
    if (colour == 0) {
        return 49;
    }
    return ((colour & 8u) != 0 ? 100u : 40u) + TerminalColour(colour);
}

}  // namespace

void Sequence::AddNumber(unsigned value) { length += PutDecimal(bytes + length, value); }

void Sequence::AddCode(unsigned code, bool& first) {
    if (!first) bytes[length++] = ';';
    first = false;
    AddNumber(code);
}

Sequence WholeColour(WORD attribute) {
    Sequence sequence;
    sequence.Add("\x1b[0");
    bool first = false;
    if (ForegroundOf(attribute) != 7)
        sequence.AddCode(ForegroundCode(ForegroundOf(attribute)), first);
    if (BackgroundOf(attribute) != 0)
        sequence.AddCode(BackgroundCode(BackgroundOf(attribute)), first);
    if ((attribute & underline_bit) != 0) sequence.AddCode(4, first);
    if ((attribute & reverse_bit) != 0) sequence.AddCode(7, first);
    sequence.Add("m");
    return sequence;
}

Sequence ColourChange(WORD from, WORD to) {
    Sequence sequence;
    sequence.Add("\x1b[");
    bool first = true;
    if (ForegroundOf(from) != ForegroundOf(to))
        sequence.AddCode(ForegroundCode(ForegroundOf(to)), first);
    if (BackgroundOf(from) != BackgroundOf(to))
        sequence.AddCode(BackgroundCode(BackgroundOf(to)), first);
    if (((from ^ to) & underline_bit) != 0)
        sequence.AddCode((to & underline_bit) != 0 ? 4 : 24, first);
    if (((from ^ to) & reverse_bit) != 0) sequence.AddCode((to & reverse_bit) != 0 ? 7 : 27, first);
    if (first) return Sequence{};
    sequence.Add("m");
    return sequence;
}

Sequence CursorTo(int row, int column) {
    Sequence sequence;
    sequence.Add("\x1b[");
    if (row > 0) sequence.AddNumber(static_cast<unsigned>(row) + 1);
    if (column > 0) {
        sequence.Add(";");
        sequence.AddNumber(static_cast<unsigned>(column) + 1);
    }
    sequence.Add("H");
    return sequence;
}

}  // namespace console80::platform::terminal
