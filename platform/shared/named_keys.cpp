// Only the keys that sequences name live here: the editing block and the
// function keys by their numbers, the letters of ESC [ and ESC O, the
// keypad's application forms, and st's own forms. Nothing here reads a byte.

#include "platform/shared/named_keys.h"

namespace console80::editing {

// ESC [ n ~ (and rxvt's ESC [ n ^, $, @): the editing block and the function
// keys by their VT220 numbers, which rxvt and the Linux console share.
NamedKey KeyOfNumber(unsigned number) {
    switch (number) {
        case 1:
        case 7: return NamedKey::kHome;
        case 4:
        case 8: return NamedKey::kEnd;
        case 2: return NamedKey::kInsert;
        case 3: return NamedKey::kDelete;
        case 5: return NamedKey::kPageUp;
        case 6: return NamedKey::kPageDown;
        case 11: return NamedKey::kF1;
        case 12: return NamedKey::kF2;
        case 13: return NamedKey::kF3;
        case 14: return NamedKey::kF4;
        case 15: return NamedKey::kF5;
        case 17: return NamedKey::kF6;
        case 18: return NamedKey::kF7;
        case 19: return NamedKey::kF8;
        case 20: return NamedKey::kF9;
        case 21: return NamedKey::kF10;
        case 23: return NamedKey::kF11;
        case 24: return NamedKey::kF12;
        default: return NamedKey::kNone;
    }
}

// ESC [ letter and ESC O letter: the cursor keys, Home and End, F1 to F4.
NamedKey KeyOfLetter(unsigned char final) {
    switch (final) {
        case 'A': return NamedKey::kUp;
        case 'B': return NamedKey::kDown;
        case 'C': return NamedKey::kRight;
        case 'D': return NamedKey::kLeft;
        case 'H': return NamedKey::kHome;
        case 'F': return NamedKey::kEnd;
        case 'P': return NamedKey::kF1;
        case 'Q': return NamedKey::kF2;
        case 'R': return NamedKey::kF3;
        case 'S': return NamedKey::kF4;
        default: return NamedKey::kNone;
    }
}

// The keypad in its application mode, ESC O and a letter for each key (the
// Linux console's and st's keypad, whatever Num Lock says): the editing keys
// its digits are with Num Lock off, and Enter.
NamedKey KeyOfKeypadLetter(unsigned char final) {
    switch (final) {
        case 'M': return NamedKey::kKeypadEnter;
        case 'n': return NamedKey::kDelete;
        case 'p': return NamedKey::kInsert;
        case 'q': return NamedKey::kEnd;
        case 'r': return NamedKey::kDown;
        case 's': return NamedKey::kPageDown;
        case 't': return NamedKey::kLeft;
        case 'v': return NamedKey::kRight;
        case 'w': return NamedKey::kHome;
        case 'x': return NamedKey::kUp;
        case 'y': return NamedKey::kPageUp;
        default: return NamedKey::kNone;
    }
}

// st's keys outside the keypad's application mode, ESC [ and one letter
// (and ESC [ 4 h, 2 J, 2 K): sequences a terminal takes as output, which no
// other terminal sends as a key. Its Ctrl+Home is its Home, ESC [ H.
SequenceKey StKeyOf(const RawKey& key) {
    if (key.intro != '[' || key.marker != 0 || key.params[1] != 0) {
        return {};
    }
    const unsigned number = key.params[0];
    switch (key.final) {
        case 'P': return number == 0 ? SequenceKey{NamedKey::kDelete, 0} : SequenceKey{};
        case 'h':
        case 'l': return number == 4 ? SequenceKey{NamedKey::kInsert, 0} : SequenceKey{};
        case 'J':
            return number == 0   ? SequenceKey{NamedKey::kEnd, control_key}
                   : number == 2 ? SequenceKey{NamedKey::kHome, shift_key}
                                 : SequenceKey{};
        case 'K':
            return number == 0   ? SequenceKey{NamedKey::kEnd, shift_key}
                   : number == 2 ? SequenceKey{NamedKey::kDelete, shift_key}
                                 : SequenceKey{};
        case 'L': return number == 0 ? SequenceKey{NamedKey::kInsert, control_key} : SequenceKey{};
        case 'M': return number == 0 ? SequenceKey{NamedKey::kDelete, control_key} : SequenceKey{};
        default: return {};
    }
}

}  // namespace console80::editing
