// Only the translation of written text for a terminal lives here: the
// bytes that each written byte becomes, so that no text reaches the terminal as
// a control. The cursor and colour sequences, and when text goes out, live in
// terminal_text.cpp, the tables of glyphs and special bytes in
// text_tables.cpp, what kind of terminal the environment names in
// terminal_kind.cpp. A console draws bytes itself, so only POSIX has this file.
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

#include "platform/terminal/internal.h"
#include "platform/terminal/text_tables.h"

namespace console80::platform::terminal {
namespace {

std::size_t TextLengthOf(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

void EmitText(int fd, const char* text) { Gather(fd, text, TextLengthOf(text)); }

bool ShowsCodePage437() { return !TerminalIsEightBit() && !TerminalIsDumb(); }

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

void EmitGlyphs(int fd, const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        EmitText(fd, CodePage437Glyph(bytes[i]));
    }
}

bool IsEightBitControlForm(const unsigned char* bytes) {
    return bytes[0] == 0xC2 && bytes[1] <= 0x9F;
}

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
        Gather(fd, reinterpret_cast<const char*>(bytes), length);
    }
}

// Where the run of bytes from `at` that go out as they are ends: plain bytes,
// and in UTF-8 text the well-formed sequences but the 8-bit controls.
std::size_t EndOfPassingRun(const unsigned char* bytes, std::size_t count, std::size_t at,
                            bool utf8) {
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
std::size_t EmitSpecialForUtf8Terminal(int fd, const unsigned char* bytes, std::size_t count,
                                       bool utf8) {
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
    EmitText(fd, CodePage437Glyph(bytes[0]));
    return 1;
}

void EmitForUtf8Terminal(int fd, const unsigned char* bytes, std::size_t count, bool utf8) {
    std::size_t at = 0;
    while (at < count) {
        const std::size_t run = at;
        at = EndOfPassingRun(bytes, count, at, utf8);
        Gather(fd, reinterpret_cast<const char*>(bytes + run), at - run);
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
    Gather(fd, "\xC2", 1);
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
    EmitText(fd, CodePage437Glyph(byte));
    return 1;
}

// An 8-bit character set has no glyph for the control bytes but a blank for NUL.
void EmitSpecialForEightBitTerminal(int fd, unsigned char byte) {
    Gather(fd, byte == 0 ? " " : "?", 1);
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
        Gather(fd, reinterpret_cast<const char*>(bytes + run), at - run);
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

// A dumb terminal's C2 goes out as it is, as the byte after it would have
// found it.
bool ReleaseHeldLead(int fd) {
    if (held.count == 0) {
        return false;
    }
    const std::size_t count = held.count;
    held.count = 0;
    if (ShowsCodePage437()) {
        EmitGlyphs(fd, held.bytes, count);
    } else {
        Gather(fd, reinterpret_cast<const char*>(held.bytes), count);
    }
    return true;
}

void GatherTranslated(int fd, const unsigned char* bytes, std::size_t count) {
    if (ShowsCodePage437()) {
        TranslateForCodePage437Terminal(fd, bytes, count);
    } else {
        TranslateByteByByte(fd, bytes, count, TerminalIsEightBit());
    }
}

}  // namespace console80::platform::terminal
