// Only what a terminal needs of the output lives here: what kind of terminal
// the environment names, the translation of written bytes, and the cursor and
// colour sequences. The buffer and the writes live in output.cpp.
//
// Escape sequences written, and only when standard output is a terminal whose
// TERM is not "dumb":
//   ESC [ row ; column H          cursor to 1-based row and column
//                                 (SetConsoleCursorPosition, Y + 1 and X + 1)
//   ESC [ 0 ; fg ; bg [; 4] [; 7] m
//                                 the whole attribute at once (SetConsoleTextAttribute):
//                                 0 resets, so nothing of an earlier attribute lingers;
//                                 fg 30-37 or, with intensity, 90-97; bg 40-47 or
//                                 100-107; 4 underline (0x8000); 7 reverse (0x4000).
//                                 The console's default colours are drawn in the
//                                 terminal's own: foreground 7 as 39, background 0 as 49.
// Nothing else reaches the terminal as a control. Written control bytes other
// than CR, LF, BS, TAB and BEL are shown as their code page 437 glyphs on a
// UTF-8 terminal; on a terminal of an 8-bit character set, which reads 0x80 to
// 0x9F as controls, those and the other control bytes are shown as '?'. The
// input side writes no sequence of its own: the echo of a line taken in from a
// pipe, and the line break after a line ended by Ctrl+D, go out as text.
//
// When standard output is not a terminal, or TERM is "dumb", cursor moves and
// attribute changes write nothing, as a console refuses them on a handle that
// is not a console.

#include <cstdlib>
#include <initializer_list>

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

char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether a character set name, up to its end or an '@modifier', is UTF-8:
// case and dashes aside, "utf8".
bool NamesUtf8(const char* name) {
    constexpr char utf8[] = "utf8";
    std::size_t matched = 0;
    for (; *name != '\0' && *name != '@'; ++name) {
        if (*name == '-') {
            continue;
        }
        if (matched == sizeof utf8 - 1 || LowerCase(*name) != utf8[matched]) {
            return false;
        }
        ++matched;
    }
    return matched == sizeof utf8 - 1;
}

// The locale that the environment names for characters: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty. Only its name counts, not
// whether the machine has it. C, POSIX and names without a character set are
// taken as UTF-8: such sessions are nearly always on UTF-8 terminals.
bool LocaleNamesEightBitSet() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* locale = std::getenv(variable);
        if (locale == nullptr || *locale == '\0') {
            continue;
        }
        for (const char* at = locale; *at != '\0' && *at != '@'; ++at) {
            if (*at == '.') {
                return !NamesUtf8(at + 1);
            }
        }
        return false;
    }
    return false;
}

bool TermIsDumb() {
    const char* term = std::getenv("TERM");
    if (term == nullptr) {
        return false;
    }
    constexpr char dumb[] = "dumb";
    for (std::size_t i = 0; i < sizeof dumb; ++i) {
        if (term[i] != dumb[i]) {
            return false;
        }
    }
    return true;
}

struct TerminalTraits {
    bool known = false;
    bool dumb = false;       // takes no escape sequences at all
    bool eight_bit = false;  // an 8-bit character set: 0x80 to 0x9F are controls
};
TerminalTraits traits;

const TerminalTraits& Traits() {
    if (!traits.known) {
        ReadTerminalEnvironment();
    }
    return traits;
}

// A UTF-8 terminal reads C2 80 to C2 9F as the 8-bit control characters, CSI
// among them. A C2 is therefore held back until the next byte shows it
// harmless, across pauses and reads too; alone it shows nothing anyway.
bool lead_c2_held = false;

void EmitByteForUtf8Terminal(int fd, unsigned char byte) {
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

// An 8-bit character set has no glyph for the control bytes but a blank for NUL.
void EmitByteForEightBitTerminal(int fd, unsigned char byte) {
    char shown = static_cast<char>(byte);
    if (byte == 0) {
        shown = ' ';
    } else if ((byte < 0x20 && !KeepsConsoleMeaning(byte)) || (byte >= 0x7F && byte <= 0x9F)) {
        shown = '?';
    }
    Emit(fd, &shown, 1);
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

// The attribute last set, sent again after a stop: the shell may have changed
// the colours meanwhile.
bool attribute_set = false;
WORD current_attribute = 0;

std::size_t AttributeSequence(WORD attribute, char* sequence) {
    char* end = sequence;
    *end++ = '\x1b';
    *end++ = '[';
    *end++ = '0';
    *end++ = ';';
    end = AppendNumber(end, ForegroundCode(attribute & 0x0Fu));
    *end++ = ';';
    end = AppendNumber(end, BackgroundCode((attribute >> 4) & 0x0Fu));
    if ((attribute & 0x8000u) != 0) {
        *end++ = ';';
        *end++ = '4';
    }
    if ((attribute & 0x4000u) != 0) {
        *end++ = ';';
        *end++ = '7';
    }
    *end++ = 'm';
    return static_cast<std::size_t>(end - sequence);
}

// Escape sequences are whole units: nothing held back may join them.
void EmitSequence(int fd, const char* sequence, std::size_t length) {
    ReleaseHeldLead(fd);
    Emit(fd, sequence, length);
}

// Every output operation on a terminal starts here: after a stop, the
// attribute in force goes out again before anything else.
void BeginTerminalOutput(int fd) {
    UseOutput(fd);
    if (TakeContinued() && attribute_set && !Traits().dumb) {
        char sequence[32];
        EmitSequence(fd, sequence, AttributeSequence(current_attribute, sequence));
    }
}

}  // namespace

void ReadTerminalEnvironment() {
    traits.dumb = TermIsDumb();
    traits.eight_bit = LocaleNamesEightBitSet();
    traits.known = true;
}

void EmitForTerminal(int fd, const unsigned char* bytes, std::size_t count) {
    BeginTerminalOutput(fd);
    if (Traits().eight_bit) {
        for (std::size_t i = 0; i < count; ++i) {
            EmitByteForEightBitTerminal(fd, bytes[i]);
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            EmitByteForUtf8Terminal(fd, bytes[i]);
        }
    }
    FlushOutput();
}

void ReleaseHeldLead(int fd) {
    if (lead_c2_held) {
        lead_c2_held = false;
        Emit(fd, "\xC2", 1);
    }
}

}  // namespace posix

BOOL SetConsoleCursorPosition(HANDLE handle, COORD position) {
    if (!posix::IsTerminal(handle) || posix::Traits().dumb || position.X < 0 || position.Y < 0) {
        return 0;
    }
    const int fd = static_cast<int>(handle);
    posix::BeginTerminalOutput(fd);
    char sequence[16] = "\x1b[";
    char* end = posix::AppendNumber(sequence + 2, static_cast<unsigned>(position.Y) + 1);
    *end++ = ';';
    end = posix::AppendNumber(end, static_cast<unsigned>(position.X) + 1);
    *end++ = 'H';
    posix::EmitSequence(fd, sequence, static_cast<std::size_t>(end - sequence));
    posix::FlushOutput();
    return 1;
}

BOOL SetConsoleTextAttribute(HANDLE handle, WORD attribute) {
    if (!posix::IsTerminal(handle) || posix::Traits().dumb) {
        return 0;
    }
    const int fd = static_cast<int>(handle);
    // The attribute goes out whole below, so a stop seen now needs nothing more.
    posix::TakeContinued();
    posix::UseOutput(fd);
    posix::attribute_set = true;
    posix::current_attribute = attribute;
    char sequence[32];
    posix::EmitSequence(fd, sequence, posix::AttributeSequence(attribute, sequence));
    posix::FlushOutput();
    return 1;
}

}  // namespace platform
