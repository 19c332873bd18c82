// Only the translation of written text for a terminal lives here: what kind of
// terminal the environment names (TERM, the locale's character set), and the
// bytes that each written byte becomes, so that no text reaches the terminal as
// a control. The cursor and colour sequences, and when text goes out, live in
// terminal_text.cpp. A console draws bytes itself, so only POSIX has this file.
//
// Written control bytes other than CR, LF, BS, TAB and BEL are shown as their
// code page 437 glyphs on a UTF-8 terminal, and the UTF-8 forms of the 8-bit
// controls (C2 80 to C2 9F) as the replacement character; on a terminal of an
// 8-bit character set, which reads 0x80 to 0x9F as controls, those and the
// other control bytes are shown as '?' (NUL as a blank).

#include <cstdlib>
#include <initializer_list>

#include "platform/posix/internal.h"

namespace platform::posix {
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

constexpr bool KeepsConsoleMeaning(unsigned char byte) {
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

// The bytes that do not go out as they are, for each kind of terminal; text is
// copied in runs between them.
struct SpecialBytes {
    bool utf8[256];
    bool eight_bit[256];
};
constexpr SpecialBytes special_bytes = [] {
    SpecialBytes table{};
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<unsigned char>(byte);
        const bool control = b < 0x20 && !KeepsConsoleMeaning(b);
        table.utf8[byte] = control || b == 0x7F || b == 0xC2;
        table.eight_bit[byte] = control || (b >= 0x7F && b <= 0x9F);
    }
    return table;
}();

// A C2 with the byte after it: C2 80 to C2 9F, a C1 control, becomes the
// replacement character; before any other byte the C2 goes out alone. Gives
// how many bytes after the C2 it took.
std::size_t EmitLeadBefore(int fd, unsigned char next) {
    if (next >= 0x80 && next <= 0x9F) {
        EmitText(fd, "\uFFFD");
        return 1;
    }
    Emit(fd, "\xC2", 1);
    return 0;
}

// One special byte on a UTF-8 terminal, and the byte after a C2 when this text
// has it; gives how many bytes it took.
std::size_t EmitSpecialForUtf8Terminal(int fd, const unsigned char* bytes, std::size_t count) {
    const unsigned char byte = bytes[0];
    if (byte == 0xC2) {
        if (count == 1) {
            lead_c2_held = true;
            return 1;
        }
        return 1 + EmitLeadBefore(fd, bytes[1]);
    }
    EmitText(fd, byte == 0x7F ? delete_glyph : control_glyphs[byte]);
    return 1;
}

// An 8-bit character set has no glyph for the control bytes but a blank for NUL.
void EmitSpecialForEightBitTerminal(int fd, unsigned char byte) {
    Emit(fd, byte == 0 ? " " : "?", 1);
}

void Translate(int fd, const unsigned char* bytes, std::size_t count, bool eight_bit) {
    const bool* special = eight_bit ? special_bytes.eight_bit : special_bytes.utf8;
    std::size_t at = 0;
    if (lead_c2_held && count > 0) {
        lead_c2_held = false;
        at = EmitLeadBefore(fd, bytes[0]);
    }
    while (at < count) {
        const std::size_t run = at;
        while (at < count && !special[bytes[at]]) {
            ++at;
        }
        Emit(fd, reinterpret_cast<const char*>(bytes + run), at - run);
        if (at == count) {
            break;
        }
        if (eight_bit) {
            EmitSpecialForEightBitTerminal(fd, bytes[at]);
            ++at;
        } else {
            at += EmitSpecialForUtf8Terminal(fd, bytes + at, count - at);
        }
    }
}

}  // namespace

void ReadTerminalEnvironment() {
    traits.dumb = TermIsDumb();
    traits.eight_bit = LocaleNamesEightBitSet();
    traits.known = true;
}

void ReleaseHeldLead(int fd) {
    if (lead_c2_held) {
        lead_c2_held = false;
        Emit(fd, "\xC2", 1);
    }
}

bool TerminalIsDumb() { return Traits().dumb; }

void EmitTranslated(int fd, const unsigned char* bytes, std::size_t count) {
    Translate(fd, bytes, count, Traits().eight_bit);
}

}  // namespace platform::posix
