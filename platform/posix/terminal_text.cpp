// Only what a terminal needs of the output lives here: the translation of
// written bytes, and the cursor and colour sequences. The buffer and the writes
// live in output.cpp.
//
// Escape sequences written, and only when standard output is a terminal:
//   ESC [ row ; column H          cursor to 1-based row and column
//                                 (SetConsoleCursorPosition, Y + 1 and X + 1)
//   ESC [ 0 ; fg ; bg [; 4] [; 7] m
//                                 the whole attribute at once (SetConsoleTextAttribute):
//                                 0 resets, so nothing of an earlier attribute lingers;
//                                 fg 30-37 or, with intensity, 90-97; bg 40-47 or
//                                 100-107; 4 underline (0x8000); 7 reverse (0x4000).
// Nothing else reaches the terminal as a control: written control bytes other
// than CR, LF, BS, TAB and BEL are shown as their code page 437 glyphs. The
// input side writes no sequence of its own: the echo of a line taken in from a
// pipe, and the line break after a line ended by Ctrl+D, go out as text.
//
// When standard output is not a terminal, cursor moves and attribute changes
// write nothing, as a console refuses them on a handle that is not a console.

#include "platform/posix/internal.h"

namespace platform {
namespace posix {
namespace {

// UTF-8 of the code page 437 glyph of each byte below 0x20; NUL is a blank cell.
constexpr const char* control_glyphs[32] = {
    " ",            "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022",
    "\u25D8",       "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C",
    "\u25BA",       "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8",
    "\u2191",       "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC",
};
constexpr const char* delete_glyph = "\u2302";

std::size_t TextLengthOf(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

void EmitText(int fd, const char* text) { Emit(fd, text, TextLengthOf(text)); }

bool KeepsConsoleMeaning(unsigned char byte) {
    return byte == '\r' || byte == '\n' || byte == '\b' || byte == '\t' || byte == '\a';
}

// A UTF-8 terminal reads C2 80 to C2 9F as the 8-bit control characters, CSI
// among them. A C2 is therefore held back until the next byte shows it
// harmless, across pauses and reads too; alone it shows nothing anyway.
bool lead_c2_held = false;

void EmitByteForTerminal(int fd, unsigned char byte) {
    if (lead_c2_held) {
        lead_c2_held = false;
        if (byte >= 0x80 && byte <= 0x9F) {
            EmitText(fd, "\uFFFD");
            return;
        }
        Emit(fd, "\xC2", 1);
    }
    if (byte == 0xC2) {
        lead_c2_held = true;
    } else if (byte < 0x20 && !KeepsConsoleMeaning(byte)) {
        EmitText(fd, control_glyphs[byte]);
    } else if (byte == 0x7F) {
        EmitText(fd, delete_glyph);
    } else {
        const char c = static_cast<char>(byte);
        Emit(fd, &c, 1);
    }
}

// Escape sequences are whole units: nothing held back may join them.
void EmitSequence(int fd, const char* sequence, std::size_t length) {
    ReleaseHeldLead(fd);
    Emit(fd, sequence, length);
}

// Appends the decimal digits of value.
char* AppendNumber(char* out, unsigned value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

// Console colour bits are blue 1, green 2, red 4; the terminal's are red 1,
// green 2, blue 4.
unsigned TerminalColour(unsigned console_colour) {
    return ((console_colour & 1u) << 2) | (console_colour & 2u) | ((console_colour & 4u) >> 2);
}

}  // namespace

void EmitForTerminal(int fd, const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        EmitByteForTerminal(fd, bytes[i]);
    }
}

void ReleaseHeldLead(int fd) {
    if (lead_c2_held) {
        lead_c2_held = false;
        Emit(fd, "\xC2", 1);
    }
}

}  // namespace posix

BOOL SetConsoleCursorPosition(HANDLE handle, COORD position) {
    if (!posix::IsTerminal(handle) || position.X < 0 || position.Y < 0) {
        return 0;
    }
    char sequence[16] = "\x1b[";
    char* end = posix::AppendNumber(sequence + 2, static_cast<unsigned>(position.Y) + 1);
    *end++ = ';';
    end = posix::AppendNumber(end, static_cast<unsigned>(position.X) + 1);
    *end++ = 'H';
    posix::EmitSequence(static_cast<int>(handle), sequence,
                        static_cast<std::size_t>(end - sequence));
    return 1;
}

BOOL SetConsoleTextAttribute(HANDLE handle, WORD attribute) {
    if (!posix::IsTerminal(handle)) {
        return 0;
    }
    const unsigned foreground = attribute & 0x0Fu;
    const unsigned background = (attribute >> 4) & 0x0Fu;
    // Intensity means the bright colours, never bold.
    const unsigned fg_code =
        ((foreground & 8u) != 0 ? 90u : 30u) + posix::TerminalColour(foreground);
    const unsigned bg_code =
        ((background & 8u) != 0 ? 100u : 40u) + posix::TerminalColour(background);
    char sequence[32] = "\x1b[0;";
    char* end = posix::AppendNumber(sequence + 4, fg_code);
    *end++ = ';';
    end = posix::AppendNumber(end, bg_code);
    if ((attribute & 0x8000u) != 0) {
        *end++ = ';';
        *end++ = '4';
    }
    if ((attribute & 0x4000u) != 0) {
        *end++ = ';';
        *end++ = '7';
    }
    *end++ = 'm';
    posix::EmitSequence(static_cast<int>(handle), sequence,
                        static_cast<std::size_t>(end - sequence));
    return 1;
}

}  // namespace platform
