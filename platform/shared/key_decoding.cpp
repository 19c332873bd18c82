// Only the decoding of keys lives here: the bytes a terminal sends for one
// key, and what that key does to an entry. Where the bytes come from is each
// caller's; a key read of the console's kind takes only the character of a
// key (platform/delivery.cpp), the line editor takes every key.

#include "platform/shared/key_decoding.h"

#include "platform/shared/characters.h"
#include "platform/shared/named_keys.h"

namespace console80::editing {
namespace {

constexpr unsigned char escape = 0x1B;

constexpr unsigned char Control(char letter) { return static_cast<unsigned char>(letter & 0x1F); }

// Parameter and intermediate bytes of a CSI or SS3 sequence, then its final
// byte; the first two numbers among the parameters are kept. rxvt ends a key
// with Shift by '$', an intermediate byte by the standard: without a private
// marker (which replies carry), it is the final byte. Gives how many bytes
// came before the final one.
std::size_t ReadControlSequence(ByteSource& source, RawKey& key) {
    int parameter = 0;
    for (std::size_t count = 0;; ++count) {
        const int byte = source.Next(escape_wait_ms);
        if (byte < 0x20 || byte > 0x3F || (byte == '$' && key.marker == 0 && count > 0)) {
            key.final = byte < 0 ? 0 : static_cast<unsigned char>(byte);
            return count;
        }
        if (byte >= '0' && byte <= '9') {
            if (parameter < 2 && key.params[parameter] < 100000) {
                key.params[parameter] =
                    key.params[parameter] * 10 + static_cast<unsigned>(byte - '0');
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

// xterm's modifier parameter, 1 + the modifiers: ESC [ 1 ; 5 D (and in older
// forms, ESC [ 5 D, ESC O 5 D and ESC O 2 P, with the number alone). Past 16
// it is no modifier, and the sequence no key.
constexpr unsigned no_key = ~0u;

unsigned ModifiersOf(unsigned parameter) {
    if (parameter > 16) return no_key;
    return parameter > 1 ? parameter - 1 : 0;
}

// With two numbers, the first is 1 in every key's form and the second a
// modifier, 2 or more: another (a cursor position report, ESC [ 12 ; 40 R, or
// ESC [ 1 ; 1 R in the top left corner) is no key.
unsigned ModifiersOfParameters(const RawKey& key) {
    if (key.params[1] != 0) {
        return key.params[0] <= 1 && key.params[1] >= 2 ? ModifiersOf(key.params[1]) : no_key;
    }
    return ModifiersOf(key.params[0]);
}

Edit EditOfKey(const SequenceKey& key) {
    const bool word = (key.modifiers & (alt_key | control_key | meta_key)) != 0;
    const bool control = (key.modifiers & control_key) != 0;
    const bool plain = key.modifiers == 0;
    switch (key.key) {
        case NamedKey::kUp: return Edit::kHistoryBack;
        case NamedKey::kDown: return Edit::kHistoryForward;
        case NamedKey::kRight: return word ? Edit::kWordRight : Edit::kRight;
        case NamedKey::kLeft: return word ? Edit::kWordLeft : Edit::kLeft;
        case NamedKey::kHome: return control ? Edit::kKillToStart : Edit::kHome;
        case NamedKey::kEnd: return control ? Edit::kKillToEnd : Edit::kEnd;
        case NamedKey::kInsert: return Edit::kToggleOverwrite;
        case NamedKey::kDelete: return Edit::kDelete;
        default: break;
    }
    if (!plain) {
        return Edit::kNone;  // the console's history keys have no modified forms
    }
    switch (key.key) {
        case NamedKey::kPageUp: return Edit::kHistoryOldest;
        case NamedKey::kPageDown: return Edit::kHistoryNewest;
        case NamedKey::kF1: return Edit::kCopyCharacter;
        case NamedKey::kF2: return Edit::kCopyUpTo;
        case NamedKey::kF3: return Edit::kCopyRest;
        case NamedKey::kF4: return Edit::kDeleteUpTo;
        case NamedKey::kF5: return Edit::kHistoryBack;
        case NamedKey::kF7: return Edit::kHistoryList;
        case NamedKey::kF8: return Edit::kHistoryMatch;
        case NamedKey::kF9: return Edit::kHistoryNumber;
        case NamedKey::kKeypadEnter: return Edit::kEnter;
        default: return Edit::kNone;
    }
}

Edit EditOfSequence(const RawKey& key, bool st_keys) {
    return EditOfKey(KeyOfSequence(key, st_keys));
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

// The rest of a sequence after ESC and its introducer: its parameters and
// final byte, and for ESC [ [ the letter after it.
void ReadSequenceAfter(ByteSource& source, unsigned char intro, RawKey& key, bool st_keys) {
    key.kind = KeyKind::kSequence;
    key.intro = intro;
    const std::size_t before_final = ReadControlSequence(source, key);
    key.bare = before_final == 0;
    if (intro != '[' || before_final != 0) {
        return;
    }
    if (key.final == 'M' && !st_keys) {
        SkipMouseReport(source);  // only ESC [ M with nothing between is the old form
    } else if (key.final == '[') {
        const int letter = source.Next(escape_wait_ms);
        key.final = letter < 0 ? 0 : static_cast<unsigned char>(letter);
        key.console_function = true;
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

RawKey ReadRawKey(ByteSource& source, bool st_keys) {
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
        ReadSequenceAfter(source, static_cast<unsigned char>(next), key, st_keys);
        return key;
    }
    key.kind = KeyKind::kAlt;
    key.byte = static_cast<unsigned char>(next);
    return key;
}

namespace {

SequenceKey KeyOfWholeSequence(const RawKey& key) {
    if (key.kind != KeyKind::kSequence || key.marker != 0) {
        return {};  // mouse reports and other private replies
    }
    if (key.console_function) {
        const bool letter = key.final >= 'A' && key.final <= 'E';
        return {
            letter ? static_cast<NamedKey>(static_cast<unsigned>(NamedKey::kF1) + (key.final - 'A'))
                   : NamedKey::kNone,
            0};
    }
    if (key.intro == '[') {
        switch (key.final) {
            case '~': return {KeyOfNumber(key.params[0]), ModifiersOf(key.params[1])};
            // rxvt's modified editing and function keys: Ctrl, Shift, both.
            case '^': return {KeyOfNumber(key.params[0]), control_key};
            case '$': return {KeyOfNumber(key.params[0]), shift_key};
            case '@': return {KeyOfNumber(key.params[0]), control_key | shift_key};
            default: break;
        }
    }
    if (key.intro == 'O' && key.bare && KeyOfKeypadLetter(key.final) != NamedKey::kNone) {
        return {KeyOfKeypadLetter(key.final), 0};
    }
    // rxvt: ESC O a to d the arrows with Ctrl, ESC [ a to d with Shift.
    if (key.final >= 'a' && key.final <= 'd') {
        const NamedKey arrow = KeyOfLetter(static_cast<unsigned char>(key.final - 'a' + 'A'));
        return {arrow, key.intro == 'O' ? control_key : shift_key};
    }
    return {KeyOfLetter(key.final), ModifiersOfParameters(key)};
}

}  // namespace

SequenceKey KeyOfSequence(const RawKey& key, bool st_keys) {
    if (st_keys && key.kind == KeyKind::kSequence) {
        const SequenceKey st = StKeyOf(key);
        if (st.key != NamedKey::kNone) {
            return st;
        }
    }
    const SequenceKey named = KeyOfWholeSequence(key);
    return named.modifiers == no_key ? SequenceKey{} : named;
}

namespace {

// rxvt sends Alt with an arrow as Esc and the arrow's sequence, ESC ESC [ A:
// within an entry that is the arrow, with Alt; Esc twice alone is Esc.
KeyPress AltWithEscape(ByteSource& source, bool st_keys) {
    const int after = source.Next(escape_wait_ms);
    if (after != '[' && after != 'O') {
        source.held = after;
        return {Edit::kClear};
    }
    RawKey key;
    ReadSequenceAfter(source, static_cast<unsigned char>(after), key, st_keys);
    SequenceKey named = KeyOfSequence(key, st_keys);
    named.modifiers |= alt_key;
    return {EditOfKey(named)};
}

}  // namespace

KeyPress ReadKeyPress(ByteSource& source, const Settings& settings) {
    const RawKey key = ReadRawKey(source, settings.st_keys);
    switch (key.kind) {
        case KeyKind::kEnded: return {Edit::kEnded};
        case KeyKind::kEscape: return {Edit::kClear};
        case KeyKind::kAlt:
            return key.byte == escape ? AltWithEscape(source, settings.st_keys)
                                      : KeyPress{EditOfAlt(key.byte)};
        case KeyKind::kSequence: return {EditOfSequence(key, settings.st_keys)};
        case KeyKind::kByte: break;
    }
    return KeyPressOfByte(source, key.byte, settings);
}

}  // namespace console80::editing
