// Only the decoding of keys lives here: the bytes a terminal sends for one
// key, and what that key does to an entry. Where the bytes come from is each
// caller's; a key read of the console's kind takes only the character of a
// key (platform/delivery.cpp), the line editor takes every key.

#include "platform/editing/key_decoding.h"

#include "platform/editing/characters.h"

namespace console80::editing {
namespace {

constexpr unsigned char escape = 0x1B;

constexpr unsigned char Control(char letter) { return static_cast<unsigned char>(letter & 0x1F); }

// Parameter and intermediate bytes of a CSI sequence, then its final byte;
// the first two numbers among the parameters are kept. Gives how many bytes
// came before the final one.
std::size_t ReadControlSequence(ByteSource& source, RawKey& key) {
    int parameter = 0;
    for (std::size_t count = 0;; ++count) {
        const int byte = source.Next(escape_wait_ms);
        if (byte < 0x20 || byte > 0x3F) {
            key.final = byte < 0 ? 0 : static_cast<unsigned char>(byte);
            return count;
        }
        if (byte >= '0' && byte <= '9') {
            if (parameter < 2 && key.params[parameter] < 100000) {
                key.params[parameter] = key.params[parameter] * 10 + static_cast<unsigned>(byte - '0');
            }
        } else if (byte == ';') {
            ++parameter;
        } else if (byte >= 0x3C && byte <= 0x3F) {
            key.marker = static_cast<unsigned char>(byte);
        }
    }
}

// The old form of a mouse report, ESC [ M, carries its button, column and row
// as three raw bytes.
void SkipMouseReport(ByteSource& source) {
    for (int i = 0; i < 3 && source.Next(escape_wait_ms) >= 0; ++i) {
    }
}

bool IsXtermModifiedWord(const RawKey& key) {
    // ESC [ 1 ; 5 C is Ctrl, ESC [ 1 ; 3 C is Alt with the arrow.
    return key.params[1] == 5 || key.params[1] == 3;
}

Edit EditOfCursorKey(unsigned char final, bool word) {
    switch (final) {
        case 'A': return Edit::kHistoryBack;
        case 'B': return Edit::kHistoryForward;
        case 'C': return word ? Edit::kWordRight : Edit::kRight;
        case 'D': return word ? Edit::kWordLeft : Edit::kLeft;
        case 'H': return Edit::kHome;
        case 'F': return Edit::kEnd;
        default: return Edit::kNone;
    }
}

// ESC [ n ~: the keys of the editing block, and function keys, which do nothing.
Edit EditOfTildeKey(unsigned number) {
    switch (number) {
        case 1:
        case 7: return Edit::kHome;
        case 4:
        case 8: return Edit::kEnd;
        case 2: return Edit::kToggleOverwrite;
        case 3: return Edit::kDelete;
        default: return Edit::kNone;
    }
}

Edit EditOfSequence(const RawKey& key) {
    if (key.marker != 0) {
        return Edit::kNone;  // mouse reports and other private replies
    }
    if (key.intro == 'O') {
        // rxvt sends Ctrl with the arrows as ESC O c and ESC O d.
        if (key.final == 'c') return Edit::kWordRight;
        if (key.final == 'd') return Edit::kWordLeft;
        return EditOfCursorKey(key.final, false);
    }
    if (key.final == '~') {
        return EditOfTildeKey(key.params[0]);
    }
    return EditOfCursorKey(key.final, IsXtermModifiedWord(key));
}

Edit EditOfAlt(unsigned char byte) {
    if (byte == 'b') return Edit::kWordLeft;
    if (byte == 'f') return Edit::kWordRight;
    return Edit::kNone;
}

bool Matches(unsigned char byte, unsigned char terminal_character) {
    return terminal_character != 0 && byte == terminal_character;
}

// The terminal's own editing characters first, so that `stty erase ^H` and
// the like keep their meaning; then the console's and the shells' keys.
Edit EditOfControl(unsigned char byte, const Settings& settings) {
    if (Matches(byte, settings.erase)) return Edit::kBackspace;
    if (Matches(byte, settings.kill)) return Edit::kKillToStart;
    if (Matches(byte, settings.word_erase)) return Edit::kKillWordBefore;
    if (Matches(byte, settings.end_of_file)) return Edit::kDeleteOrEnd;
    switch (byte) {
        case '\r':
        case '\n': return Edit::kEnter;
        case 0x7F:
        case '\b': return Edit::kBackspace;
        case Control('A'): return Edit::kHome;
        case Control('E'): return Edit::kEnd;
        case Control('B'): return Edit::kLeft;
        case Control('F'): return Edit::kRight;
        case Control('D'): return Edit::kDeleteOrEnd;
        case Control('K'): return Edit::kKillToEnd;
        case Control('U'): return Edit::kKillToStart;
        case Control('W'): return Edit::kKillWordBefore;
        default: return Edit::kNone;
    }
}

KeyPress Character(const unsigned char* bytes, std::size_t length) {
    KeyPress press;
    press.edit = Edit::kInsert;
    for (std::size_t i = 0; i < length; ++i) {
        press.bytes[i] = bytes[i];
    }
    press.length = static_cast<std::uint8_t>(length);
    return press;
}

// A lead byte is never a key of its own: the rest of its character is waited
// for as long as it takes (a slow link may part them), up to a byte that
// cannot continue it. One that is not well-formed, or an 8-bit control in its
// UTF-8 form, is dropped; a byte that cannot belong to it is the next key's.
KeyPress ReadUtf8Character(ByteSource& source, unsigned char lead) {
    unsigned char bytes[4] = {lead};
    const std::size_t length = Utf8LengthOfLead(lead);
    if (length == 0) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const int next = source.Next(-1);
        if (next < 0) {
            return {};
        }
        if ((next & 0xC0) != 0x80) {
            source.held = next;
            return {};
        }
        bytes[i] = static_cast<unsigned char>(next);
    }
    std::uint32_t code_point = 0;
    if (DecodeUtf8(bytes, length, &code_point) != length || code_point < 0xA0) {
        return {};
    }
    return Character(bytes, length);
}

KeyPress KeyPressOfByte(ByteSource& source, unsigned char byte, const Settings& settings) {
    if (byte == '\t' || (byte >= 0x20 && byte < 0x7F)) {
        return Character(&byte, 1);
    }
    if (byte < 0x20 || byte == 0x7F) {
        return {EditOfControl(byte, settings)};
    }
    if (settings.utf8) {
        return ReadUtf8Character(source, byte);
    }
    // An 8-bit character set reads 0x80 to 0x9F as controls.
    return byte >= 0xA0 ? Character(&byte, 1) : KeyPress{};
}

// The rest of a sequence after ESC and its introducer: CSI's parameters and
// final byte, or SS3's one final byte.
void ReadSequenceAfter(ByteSource& source, unsigned char intro, RawKey& key) {
    key.kind = KeyKind::kSequence;
    key.intro = intro;
    if (intro == '[') {
        // Only ESC [ M with nothing between is the old form.
        if (ReadControlSequence(source, key) == 0 && key.final == 'M') {
            SkipMouseReport(source);
        }
    } else {
        const int final = source.Next(escape_wait_ms);
        key.final = final < 0 ? 0 : static_cast<unsigned char>(final);
    }
}

}  // namespace

int ByteSource::Next(int wait_ms) {
    if (held >= 0) {
        const int byte = held;
        held = -1;
        return byte;
    }
    return next_byte(input, wait_ms);
}

RawKey ReadRawKey(ByteSource& source) {
    RawKey key;
    const int byte = source.Next(-1);
    if (byte < 0) {
        return key;
    }
    if (byte != escape) {
        key.kind = KeyKind::kByte;
        key.byte = static_cast<unsigned char>(byte);
        return key;
    }
    const int next = source.Next(escape_wait_ms);
    if (next < 0) {
        key.kind = KeyKind::kEscape;
        return key;
    }
    if (next == '[' || next == 'O') {
        ReadSequenceAfter(source, static_cast<unsigned char>(next), key);
        return key;
    }
    key.kind = KeyKind::kAlt;
    key.byte = static_cast<unsigned char>(next);
    return key;
}

namespace {

// rxvt sends Alt with an arrow as Esc and the arrow's sequence, ESC ESC [ A:
// within an entry that is the arrow, with Alt; Esc twice alone is Esc.
KeyPress AltWithEscape(ByteSource& source) {
    const int after = source.Next(escape_wait_ms);
    if (after != '[' && after != 'O') {
        source.held = after;
        return {Edit::kClear};
    }
    RawKey key;
    ReadSequenceAfter(source, static_cast<unsigned char>(after), key);
    if (key.params[1] == 0) {
        key.params[1] = 3;  // as xterm sends Alt: ESC [ 1 ; 3 C
    }
    return {EditOfSequence(key)};
}

}  // namespace

KeyPress ReadKeyPress(ByteSource& source, const Settings& settings) {
    const RawKey key = ReadRawKey(source);
    switch (key.kind) {
        case KeyKind::kEnded: return {Edit::kEnded};
        case KeyKind::kEscape: return {Edit::kClear};
        case KeyKind::kAlt: return key.byte == escape ? AltWithEscape(source) : KeyPress{EditOfAlt(key.byte)};
        case KeyKind::kSequence: return {EditOfSequence(key)};
        case KeyKind::kByte: break;
    }
    return KeyPressOfByte(source, key.byte, settings);
}

}  // namespace console80::editing
