// Only the keyboard lives here: the PS/2 controller's scan codes (set 1, as
// the controller translates them for a PC) turned into the bytes a terminal
// sends for each key, US layout, and kept in order by the interrupt until a
// read takes them. Shift, Caps Lock, Ctrl and Alt (as an Esc before the key)
// count; the arrow, editing and function keys send xterm's sequences, with
// its modifier parameter; Backspace sends DEL, Enter CR. The keypad's keys are
// digits with Num Lock on, and the editing keys without it.

#include <cstdint>

#include "platform/baremetal/internal.h"

namespace console80::platform::baremetal {
namespace {

constexpr std::uint16_t data_port = 0x60;
constexpr std::uint16_t status_port = 0x64;
constexpr std::uint8_t output_full = 0x01;
constexpr std::uint8_t released = 0x80;
constexpr std::uint8_t extended = 0xE0;

// Scan codes 0x00 to 0x39: the characters without and with Shift.
constexpr char plain_keys[] =
    "\0\x1b"
    "1234567890-="
    "\x7f\t"
    "qwertyuiop[]"
    "\r\0"
    "asdfghjkl;'`"
    "\0\\"
    "zxcvbnm,./"
    "\0*\0 ";
constexpr char shifted_keys[] =
    "\0\x1b"
    "!@#$%^&*()_+"
    "\x7f\t"
    "QWERTYUIOP{}"
    "\r\0"
    "ASDFGHJKL:\"~"
    "\0|"
    "ZXCVBNM<>?"
    "\0*\0 ";
static_assert(sizeof plain_keys == 0x3A + 1 && sizeof shifted_keys == 0x3A + 1);
// The keypad from 0x47 to 0x53 with Num Lock on.
constexpr char keypad_digits[] = "789-456+1230.";

enum Modifier : unsigned { kShift = 1, kAlt = 2, kControl = 4 };

struct Modifiers {
    bool left_shift = false, right_shift = false;
    bool left_control = false, right_control = false;
    bool left_alt = false, right_alt = false;
    bool caps_lock = false;
    bool num_lock = false;
    bool after_extended = false;
    // xterm's count: Shift 1, Alt 2, Ctrl 4.
    unsigned Held() const {
        return ((left_shift || right_shift) ? kShift : 0u) | ((left_alt || right_alt) ? kAlt : 0u) |
               ((left_control || right_control) ? kControl : 0u);
    }
};
Modifiers keys;

struct Typed {
    unsigned char bytes[256];
    unsigned start = 0;  // both count on; the index is their remainder
    unsigned end = 0;
};
Typed typed;
volatile std::uint32_t pressed = 0;

// A key's bytes, made before they go into the buffer whole.
struct KeyBytes {
    char data[12];
    unsigned length = 0;
    void Add(char byte) {
        if (length < sizeof data) data[length++] = byte;
    }
    void AddNumber(unsigned value) {
        if (value >= 10) Add(static_cast<char>('0' + value / 10));
        Add(static_cast<char>('0' + value % 10));
    }
};

void Keep(const KeyBytes& key) {
    if (key.length > sizeof typed.bytes - (typed.end - typed.start)) {
        return;  // no room for all of it: the key is lost whole
    }
    for (unsigned i = 0; i < key.length; ++i) {
        typed.bytes[typed.end++ % sizeof typed.bytes] = static_cast<unsigned char>(key.data[i]);
    }
}

// ESC [ final, or ESC [ 1 ; m final with modifiers.
KeyBytes LetterKey(char final, unsigned modifiers, char intro = '[') {
    KeyBytes key;
    key.Add('\x1b');
    if (modifiers == 0) {
        key.Add(intro);
    } else {
        key.Add('[');
        key.Add('1');
        key.Add(';');
        key.AddNumber(modifiers + 1);
    }
    key.Add(final);
    return key;
}

// ESC [ n ~, or ESC [ n ; m ~ with modifiers.
KeyBytes TildeKey(unsigned number, unsigned modifiers) {
    KeyBytes key;
    key.Add('\x1b');
    key.Add('[');
    key.AddNumber(number);
    if (modifiers != 0) {
        key.Add(';');
        key.AddNumber(modifiers + 1);
    }
    key.Add('~');
    return key;
}

// The editing keys where the keypad has them (0x47 to 0x53); an empty key
// for the others.
KeyBytes EditingKey(std::uint8_t code, unsigned modifiers) {
    switch (code) {
        case 0x47: return LetterKey('H', modifiers);
        case 0x48: return LetterKey('A', modifiers);
        case 0x49: return TildeKey(5, modifiers);
        case 0x4B: return LetterKey('D', modifiers);
        case 0x4D: return LetterKey('C', modifiers);
        case 0x4F: return LetterKey('F', modifiers);
        case 0x50: return LetterKey('B', modifiers);
        case 0x51: return TildeKey(6, modifiers);
        case 0x52: return TildeKey(2, modifiers);
        case 0x53: return TildeKey(3, modifiers);
        default: return KeyBytes{};
    }
}

KeyBytes FunctionKey(unsigned number, unsigned modifiers) {
    constexpr unsigned tilde_numbers[] = {15, 17, 18, 19, 20, 21, 23, 24};
    if (number <= 4) {
        return LetterKey(static_cast<char>('P' + number - 1), modifiers, 'O');
    }
    return TildeKey(tilde_numbers[number - 5], modifiers);
}

KeyBytes CharacterKey(char character, unsigned modifiers) {
    KeyBytes key;
    if ((modifiers & kAlt) != 0) {
        key.Add('\x1b');
    }
    if ((modifiers & kControl) != 0) {
        if (character == ' ') {
            character = '\0';
        } else if (character >= 0x40 && character <= 0x7E) {
            character = static_cast<char>(character & 0x1F);
        }
    }
    key.Add(character);
    return key;
}

KeyBytes CharacterOf(std::uint8_t code, unsigned modifiers) {
    const bool shift = (modifiers & kShift) != 0;
    char character = shift ? shifted_keys[code] : plain_keys[code];
    const bool letter =
        (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
    if (letter && keys.caps_lock) {
        character = static_cast<char>(character ^ 0x20);
    }
    return character == '\0' && code != 0x39 ? KeyBytes{} : CharacterKey(character, modifiers);
}

// A modifier or lock key changes the state; true when the code was one.
bool TakeModifier(std::uint8_t code, bool is_extended, bool down) {
    switch (code) {
        case 0x2A:
            if (!is_extended) keys.left_shift = down;
            return true;
        case 0x36: keys.right_shift = down; return true;
        case 0x1D: (is_extended ? keys.right_control : keys.left_control) = down; return true;
        case 0x38: (is_extended ? keys.right_alt : keys.left_alt) = down; return true;
        case 0x3A:
            if (down) keys.caps_lock = !keys.caps_lock;
            return true;
        case 0x45:
            if (down) keys.num_lock = !keys.num_lock;
            return true;
        case 0x46: return true;
        default: return false;
    }
}

KeyBytes BytesOfKey(std::uint8_t code, bool is_extended, unsigned modifiers) {
    if (is_extended) {
        if (code == 0x1C) return CharacterKey('\r', modifiers);
        if (code == 0x35) return CharacterKey('/', modifiers);
        return EditingKey(code, modifiers);
    }
    if (code < sizeof plain_keys - 1) return CharacterOf(code, modifiers);
    if (code >= 0x3B && code <= 0x44) return FunctionKey(code - 0x3Au, modifiers);
    if (code == 0x57 || code == 0x58) return FunctionKey(code - 0x57u + 11, modifiers);
    if (code >= 0x47 && code <= 0x53) {
        const char digit = keypad_digits[code - 0x47];
        const bool sign = digit == '-' || digit == '+';
        if (keys.num_lock || sign) return CharacterKey(digit, modifiers);
        return EditingKey(code, modifiers);
    }
    return KeyBytes{};
}

void TakeScanCode(std::uint8_t code) {
    if (code == extended) {
        keys.after_extended = true;
        return;
    }
    const bool is_extended = keys.after_extended;
    keys.after_extended = false;
    const bool down = (code & released) == 0;
    code = static_cast<std::uint8_t>(code & ~released);
    if (TakeModifier(code, is_extended, down) || !down) {
        return;
    }
    pressed = pressed + 1;
    Keep(BytesOfKey(code, is_extended, keys.Held()));
}

}  // namespace

void StartKeyboard() {
    while ((InByte(status_port) & output_full) != 0) {
        (void)InByte(data_port);
    }
}

void KeyboardInterrupt() {
    if ((InByte(status_port) & output_full) != 0) {
        TakeScanCode(InByte(data_port));
    }
}

bool HasKeyBytes() {
    const InterruptsHeld held;
    return typed.start != typed.end;
}

int TakeKeyByte() {
    const InterruptsHeld held;
    if (typed.start == typed.end) {
        return -1;
    }
    return typed.bytes[typed.start++ % sizeof typed.bytes];
}

void DropKeyBytes() {
    const InterruptsHeld held;
    typed.start = typed.end;
}

std::uint32_t KeysPressed() { return pressed; }

}  // namespace console80::platform::baremetal
