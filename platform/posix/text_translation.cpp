// Only the translation of written text for a terminal lives here: what kind of
// terminal the environment names (TERM, the locale's character set), and the
// bytes that each written byte becomes, so that no text reaches the terminal as
// a control. The cursor and colour sequences, and when text goes out, live in
// terminal_text.cpp. A console draws bytes itself, so only POSIX has this file.
//
// Text is in the console's code page. On a UTF-8 terminal that takes escape
// sequences, a text that is UTF-8 passes as it is, but for the UTF-8 forms of
// the 8-bit controls (C2 80 to C2 9F), which become the replacement character;
// a sequence that its end cuts waits for the next text, and before anything
// else shows as its glyphs. In any other text every byte from 0x80 is shown as
// its code page 437 glyph. In both, so are the control bytes other than CR,
// LF, BS, TAB and BEL, and 0x7F.
//
// A dumb UTF-8 terminal gets the control glyphs and the replacement character
// alone: other bytes pass, and a C2 at the end of a text waits for the next
// byte, then goes out as it is. On a terminal of an 8-bit character set, which
// reads 0x80 to 0x9F as controls, those and the other control bytes are shown
// as '?' (NUL as a blank).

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

// UTF-8 of the code page 437 glyph of each byte from 0x80; 0xFF is a no-break space.
constexpr const char* upper_glyphs[128] = {
    "\u00C7", "\u00FC", "\u00E9", "\u00E2", "\u00E4", "\u00E0", "\u00E5", "\u00E7",  // 0x80
    "\u00EA", "\u00EB", "\u00E8", "\u00EF", "\u00EE", "\u00EC", "\u00C4", "\u00C5",  // 0x88
    "\u00C9", "\u00E6", "\u00C6", "\u00F4", "\u00F6", "\u00F2", "\u00FB", "\u00F9",  // 0x90
    "\u00FF", "\u00D6", "\u00DC", "\u00A2", "\u00A3", "\u00A5", "\u20A7", "\u0192",  // 0x98
    "\u00E1", "\u00ED", "\u00F3", "\u00FA", "\u00F1", "\u00D1", "\u00AA", "\u00BA",  // 0xA0
    "\u00BF", "\u2310", "\u00AC", "\u00BD", "\u00BC", "\u00A1", "\u00AB", "\u00BB",  // 0xA8
    "\u2591", "\u2592", "\u2593", "\u2502", "\u2524", "\u2561", "\u2562", "\u2556",  // 0xB0
    "\u2555", "\u2563", "\u2551", "\u2557", "\u255D", "\u255C", "\u255B", "\u2510",  // 0xB8
    "\u2514", "\u2534", "\u252C", "\u251C", "\u2500", "\u253C", "\u255E", "\u255F",  // 0xC0
    "\u255A", "\u2554", "\u2569", "\u2566", "\u2560", "\u2550", "\u256C", "\u2567",  // 0xC8
    "\u2568", "\u2564", "\u2565", "\u2559", "\u2558", "\u2552", "\u2553", "\u256B",  // 0xD0
    "\u256A", "\u2518", "\u250C", "\u2588", "\u2584", "\u258C", "\u2590", "\u2580",  // 0xD8
    "\u03B1", "\u00DF", "\u0393", "\u03C0", "\u03A3", "\u03C3", "\u00B5", "\u03C4",  // 0xE0
    "\u03A6", "\u0398", "\u03A9", "\u03B4", "\u221E", "\u03C6", "\u03B5", "\u2229",  // 0xE8
    "\u2261", "\u00B1", "\u2265", "\u2264", "\u2320", "\u2321", "\u00F7", "\u2248",  // 0xF0
    "\u00B0", "\u2219", "\u00B7", "\u221A", "\u207F", "\u00B2", "\u25A0", "\u00A0",  // 0xF8
};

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

bool ShowsCodePage437(const TerminalTraits& terminal) { return !terminal.eight_bit && !terminal.dumb; }

// The start of a UTF-8 sequence that a text ended in, held back until the next
// text shows what it is. A UTF-8 terminal reads C2 80 to C2 9F as the 8-bit
// control characters, CSI among them, so not even a C2 may go out alone while
// more text can follow. At most three bytes: a sequence has four at most.
struct HeldBytes {
    unsigned char bytes[3];
    std::size_t count = 0;
};
HeldBytes held;

void Hold(const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        held.bytes[held.count++] = bytes[i];
    }
}

// The bytes that do not go out as they are, for each kind of terminal; text is
// copied in runs between them.
struct SpecialBytes {
    bool code_page_437[256];
    bool dumb_utf8[256];
    bool eight_bit[256];
};
constexpr SpecialBytes special_bytes = [] {
    SpecialBytes table{};
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<unsigned char>(byte);
        const bool control = b < 0x20 && !KeepsConsoleMeaning(b);
        table.code_page_437[byte] = control || b >= 0x7F;
        table.dumb_utf8[byte] = control || b == 0x7F || b == 0xC2;
        table.eight_bit[byte] = control || (b >= 0x7F && b <= 0x9F);
    }
    return table;
}();

const char* GlyphOf(unsigned char byte) {
    if (byte < 0x20) {
        return control_glyphs[byte];
    }
    return byte >= 0x80 ? upper_glyphs[byte - 0x80] : delete_glyph;
}

void EmitGlyphs(int fd, const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        EmitText(fd, GlyphOf(bytes[i]));
    }
}

bool IsEightBitControlForm(const unsigned char* bytes) { return bytes[0] == 0xC2 && bytes[1] <= 0x9F; }

// What the bytes from a lead byte on are: a whole well-formed UTF-8 sequence
// (shortest form, no surrogate, at most U+10FFFF) of `length` bytes; the start
// of one that the end of the bytes cut, `length` bytes of it; or no sequence.
enum class Form { kWhole, kCut, kNone };
struct Utf8Sequence {
    Form form;
    std::size_t length;
};

Utf8Sequence SequenceAt(const unsigned char* bytes, std::size_t count) {
    const unsigned char lead = bytes[0];
    std::size_t length = 0;
    // The range of the second byte; the later ones are 80 to BF.
    unsigned char lowest = 0x80;
    unsigned char highest = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) lowest = 0xA0;   // longer forms of U+0000 to U+07FF
        if (lead == 0xED) highest = 0x9F;  // the surrogates U+D800 to U+DFFF
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) lowest = 0x90;   // longer forms of U+0000 to U+FFFF
        if (lead == 0xF4) highest = 0x8F;  // past U+10FFFF
    } else {
        return {Form::kNone, 0};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == count) {
            return {Form::kCut, i};
        }
        if (bytes[i] < lowest || bytes[i] > highest) {
            return {Form::kNone, 0};
        }
        lowest = 0x80;
        highest = 0xBF;
    }
    return {Form::kWhole, length};
}

// Whether the bytes from `at` are UTF-8: each one from 0x80 in a well-formed
// sequence, the last of which the end may cut.
bool IsUtf8(const unsigned char* bytes, std::size_t count, std::size_t at) {
    while (at < count) {
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        const Utf8Sequence sequence = SequenceAt(bytes + at, count - at);
        if (sequence.form == Form::kNone) {
            return false;
        }
        at += sequence.length;
    }
    return true;
}

// The held bytes followed by the first bytes of a new text, and what they make.
struct Joined {
    unsigned char bytes[4];
    Utf8Sequence sequence;
};

Joined JoinHeld(const unsigned char* bytes, std::size_t count) {
    Joined joined{};
    std::size_t length = 0;
    for (; length < held.count; ++length) {
        joined.bytes[length] = held.bytes[length];
    }
    for (std::size_t i = 0; i < count && length < sizeof joined.bytes; ++i) {
        joined.bytes[length++] = bytes[i];
    }
    joined.sequence = SequenceAt(joined.bytes, length);
    return joined;
}

// A whole sequence: as it is, but the 8-bit controls as the replacement character.
void EmitWholeSequence(int fd, const unsigned char* bytes, std::size_t length) {
    if (IsEightBitControlForm(bytes)) {
        EmitText(fd, "\uFFFD");
    } else {
        Emit(fd, reinterpret_cast<const char*>(bytes), length);
    }
}

// Where the run of bytes from `at` that go out as they are ends: plain bytes,
// and in UTF-8 text the well-formed sequences but the 8-bit controls.
std::size_t EndOfPassingRun(const unsigned char* bytes, std::size_t count, std::size_t at, bool utf8) {
    while (at < count) {
        if (!special_bytes.code_page_437[bytes[at]]) {
            ++at;
            continue;
        }
        if (!utf8 || bytes[at] < 0x80) {
            break;
        }
        const Utf8Sequence sequence = SequenceAt(bytes + at, count - at);
        if (sequence.form != Form::kWhole || IsEightBitControlForm(bytes + at)) {
            break;
        }
        at += sequence.length;
    }
    return at;
}

// What does not pass at the start of `bytes`: a byte shown as its glyph, or in
// UTF-8 text an 8-bit control, or a sequence cut by the end, which is held.
// Gives how many bytes it took.
std::size_t EmitSpecialForUtf8Terminal(int fd, const unsigned char* bytes, std::size_t count, bool utf8) {
    if (utf8 && bytes[0] >= 0x80) {
        const Utf8Sequence sequence = SequenceAt(bytes, count);
        if (sequence.form == Form::kWhole) {
            EmitWholeSequence(fd, bytes, sequence.length);
            return sequence.length;
        }
        if (sequence.form == Form::kCut) {
            Hold(bytes, count);
            return count;
        }
    }
    EmitText(fd, GlyphOf(bytes[0]));
    return 1;
}

void EmitForUtf8Terminal(int fd, const unsigned char* bytes, std::size_t count, bool utf8) {
    std::size_t at = 0;
    while (at < count) {
        const std::size_t run = at;
        at = EndOfPassingRun(bytes, count, at, utf8);
        Emit(fd, reinterpret_cast<const char*>(bytes + run), at - run);
        if (at < count) {
            at += EmitSpecialForUtf8Terminal(fd, bytes + at, count - at, utf8);
        }
    }
}

// A text is taken as UTF-8 when it is UTF-8 with what was held before it;
// any other text is in the console's code page, every byte of it from 0x80 a
// glyph. A console program's drawing bytes often pair into UTF-8 by chance
// (DB B0 is U+06F0, CD BB U+037B), never a whole text of them.
void TranslateForCodePage437Terminal(int fd, const unsigned char* bytes, std::size_t count) {
    if (count == 0) {
        return;
    }
    Joined joined{};
    bool held_completes = false;
    std::size_t at = 0;
    if (held.count > 0) {
        joined = JoinHeld(bytes, count);
        if (joined.sequence.form == Form::kCut) {
            Hold(bytes, count);
            return;
        }
        held_completes = joined.sequence.form == Form::kWhole;
        if (held_completes) {
            at = joined.sequence.length - held.count;
        }
    }
    const bool utf8 = (held.count == 0 || held_completes) && IsUtf8(bytes, count, at);
    if (held.count > 0) {
        if (utf8) {
            EmitWholeSequence(fd, joined.bytes, joined.sequence.length);
        } else {
            EmitGlyphs(fd, held.bytes, held.count);
            at = 0;
        }
        held.count = 0;
    }
    EmitForUtf8Terminal(fd, bytes + at, count - at, utf8);
}

// A C2 with the byte after it on a dumb terminal: C2 80 to C2 9F, a C1
// control, becomes the replacement character; before any other byte the C2
// goes out alone. Gives how many bytes after the C2 it took.
std::size_t EmitLeadBefore(int fd, unsigned char next) {
    if (next >= 0x80 && next <= 0x9F) {
        EmitText(fd, "\uFFFD");
        return 1;
    }
    Emit(fd, "\xC2", 1);
    return 0;
}

// One special byte on a dumb UTF-8 terminal, and the byte after a C2 when this
// text has it; gives how many bytes it took.
std::size_t EmitSpecialForDumbTerminal(int fd, const unsigned char* bytes, std::size_t count) {
    const unsigned char byte = bytes[0];
    if (byte == 0xC2) {
        if (count == 1) {
            Hold(bytes, 1);
            return 1;
        }
        return 1 + EmitLeadBefore(fd, bytes[1]);
    }
    EmitText(fd, GlyphOf(byte));
    return 1;
}

// An 8-bit character set has no glyph for the control bytes but a blank for NUL.
void EmitSpecialForEightBitTerminal(int fd, unsigned char byte) {
    Emit(fd, byte == 0 ? " " : "?", 1);
}

// Text for a dumb UTF-8 terminal or an 8-bit one, where each special byte
// stands alone (but a C2 before the byte after it).
void TranslateByteByByte(int fd, const unsigned char* bytes, std::size_t count, bool eight_bit) {
    const bool* special = eight_bit ? special_bytes.eight_bit : special_bytes.dumb_utf8;
    std::size_t at = 0;
    if (held.count > 0 && count > 0) {
        held.count = 0;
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
            at += EmitSpecialForDumbTerminal(fd, bytes + at, count - at);
        }
    }
}

}  // namespace

void ReadTerminalEnvironment() {
    traits.dumb = TermIsDumb();
    traits.eight_bit = LocaleNamesEightBitSet();
    traits.known = true;
}

// A dumb terminal's C2 goes out as it is, as the byte after it would have
// found it.
bool ReleaseHeldLead(int fd) {
    if (held.count == 0) {
        return false;
    }
    const std::size_t count = held.count;
    held.count = 0;
    if (ShowsCodePage437(Traits())) {
        EmitGlyphs(fd, held.bytes, count);
    } else {
        Emit(fd, reinterpret_cast<const char*>(held.bytes), count);
    }
    return true;
}

bool TerminalIsDumb() { return Traits().dumb; }

bool TerminalIsEightBit() { return Traits().eight_bit; }

void EmitTranslated(int fd, const unsigned char* bytes, std::size_t count) {
    const TerminalTraits& terminal = Traits();
    if (ShowsCodePage437(terminal)) {
        TranslateForCodePage437Terminal(fd, bytes, count);
    } else {
        TranslateByteByByte(fd, bytes, count, terminal.eight_bit);
    }
}

}  // namespace platform::posix
