// Keys as a terminal sends them: the bytes of one key read one at a time, and
// what the key does to an entry. Nothing here knows of the entry itself or of
// the screen.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace console80::editing {

// A key read byte by byte, as a terminal sends it. A key after Esc that
// arrives within escape_wait_ms belongs to it: an arrow or function key's
// sequence, or Alt with a key. Terminals send a sequence in one write, so its
// bytes arrive well within it, while a person does not type a second key that
// fast after Esc.
inline constexpr int escape_wait_ms = 50;

// The next byte within wait_ms (for ever when negative), or -1 when none came
// or the input has ended.
using NextByte = int (*)(platform::HANDLE input, int wait_ms);

// Bytes of one key, with room to put back one byte read past its end.
struct ByteSource {
    platform::HANDLE input;
    NextByte next_byte;
    int held = -1;

    int Next(int wait_ms);
};

enum class KeyKind : std::uint8_t {
    kByte,      // a byte that starts no sequence
    kEscape,    // Esc alone
    kAlt,       // Esc and a key within the wait: Alt with that key
    kSequence,  // ESC [ ... final (CSI) or ESC O final (SS3)
    kEnded,     // the input has ended
};

struct RawKey {
    KeyKind kind = KeyKind::kEnded;
    unsigned char byte = 0;     // kByte, kAlt
    unsigned char intro = 0;    // kSequence: '[' or 'O'
    unsigned char final = 0;    // kSequence: its last byte; 0 when a pause broke it off
    unsigned char marker = 0;   // kSequence: a private marker ('<', '?', '>', '=') or 0
    unsigned params[2] = {0, 0};  // the first two numeric parameters, 0 when left out
};

// The bytes of one key. A CSI sequence is its parameter and intermediate bytes
// (0x20 to 0x3F) up to the final byte, or up to a pause; a mouse report in
// the old form (ESC [ M) takes its three bytes after it.
RawKey ReadRawKey(ByteSource& source);

// What a key does to the entry.
enum class Edit : std::uint8_t {
    kNone,             // ignored whole
    kEnded,            // the input has ended
    kInsert,           // a character: KeyPress::bytes
    kEnter,
    kLeft,
    kRight,
    kWordLeft,
    kWordRight,
    kHome,
    kEnd,
    kBackspace,
    kDelete,
    kDeleteOrEnd,      // Ctrl+D, the terminal's end-of-file character
    kToggleOverwrite,  // Insert
    kClear,            // Esc
    kHistoryBack,      // Up
    kHistoryForward,   // Down
    kKillToEnd,        // Ctrl+K
    kKillToStart,      // Ctrl+U, the terminal's kill character
    kKillWordBefore,   // Ctrl+W, the terminal's word-erase character
};

struct KeyPress {
    Edit edit = Edit::kNone;
    unsigned char bytes[4] = {};
    std::uint8_t length = 0;
};

// The terminal's own editing characters and its kind. A character set to 0
// (disabled) matches nothing.
struct Settings {
    unsigned char erase = 0x7F;
    unsigned char kill = 0x15;
    unsigned char word_erase = 0x17;
    unsigned char end_of_file = 0x04;
    bool utf8 = true;              // else an 8-bit character set
    bool newline_returns = true;  // LF written goes to column 0 (the tty adds CR)
};

// Reads one key and says what it does: an escape sequence is read whole and
// means its key or nothing, a UTF-8 sequence is one character, invalid UTF-8
// and control bytes other than the editing ones are ignored.
KeyPress ReadKeyPress(ByteSource& source, const Settings& settings);

}  // namespace console80::editing
