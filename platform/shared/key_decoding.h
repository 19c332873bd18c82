// Keys as a terminal sends them: the bytes of one key read one at a time, and
// what the key does to an entry. Nothing here knows of the entry itself or of
// the screen.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/shared/terminal_settings.h"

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
    kSequence,  // ESC [ ... final (CSI), ESC O ... final (SS3), ESC [ [ letter
    kEnded,     // the input has ended
};

struct RawKey {
    KeyKind kind = KeyKind::kEnded;
    unsigned char byte = 0;         // kByte, kAlt
    unsigned char intro = 0;        // kSequence: '[' or 'O'
    unsigned char final = 0;        // kSequence: its last byte; 0 when a pause broke it off
    unsigned char marker = 0;       // kSequence: a private marker ('<', '?', '>', '=') or 0
    unsigned params[2] = {0, 0};    // the first two numeric parameters, 0 when left out
    bool bare = false;              // kSequence: nothing between its introducer and final
    bool console_function = false;  // ESC [ [ and a letter: the Linux console's F1 to F5
};

// The bytes of one key. A CSI or SS3 sequence is its parameter and
// intermediate bytes (0x20 to 0x3F) up to the final byte, or up to a pause;
// rxvt's '$' (Shift) ends a key's sequence; ESC [ [ takes one letter more (the
// Linux console's F1 to F5); a mouse report in the old form (ESC [ M) takes
// its three bytes after it.
// With st_keys (TERM names st), ESC [ M is st's Ctrl+Delete, not a mouse
// report: the editor asks for no mouse reports.
RawKey ReadRawKey(ByteSource& source, bool st_keys = false);

// The keys that escape sequences stand for, and their modifiers as xterm
// counts them (its parameter less one).
enum class NamedKey : std::uint8_t {
    kNone,
    kUp,
    kDown,
    kRight,
    kLeft,
    kHome,
    kEnd,
    kInsert,
    kDelete,
    kPageUp,
    kPageDown,
    kF1,
    kF2,
    kF3,
    kF4,
    kF5,
    kF6,
    kF7,
    kF8,
    kF9,
    kF10,
    kF11,
    kF12,
    kKeypadEnter,
};
inline constexpr unsigned shift_key = 1;
inline constexpr unsigned alt_key = 2;
inline constexpr unsigned control_key = 4;
inline constexpr unsigned meta_key = 8;

struct SequenceKey {
    NamedKey key = NamedKey::kNone;
    unsigned modifiers = 0;
};

// The key a whole sequence stands for, in the forms of xterm, VTE, rxvt, the
// Linux console, screen and tmux; kNone for any other (mouse reports and
// replies included).
// With st_keys, also st's own forms: ESC [ P (Delete), ESC [ 4 h and ESC [ 4 l
// (Insert), ESC [ J (Ctrl+End), ESC [ K (Shift+End), ESC [ 2 J (Shift+Home),
// ESC [ 2 K (Shift+Delete), ESC [ L (Ctrl+Insert), ESC [ M (Ctrl+Delete).
SequenceKey KeyOfSequence(const RawKey& key, bool st_keys = false);

// What a key does to the entry.
enum class Edit : std::uint8_t {
    kNone,    // ignored whole
    kEnded,   // the input has ended
    kInsert,  // a character: KeyPress::bytes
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
    kCopyCharacter,    // F1: one character of the previous entry
    kCopyUpTo,         // F2: the previous entry up to the next key's character
    kCopyRest,         // F3: the rest of the previous entry
    kDeleteUpTo,       // F4: the entry up to the next key's character
    kHistoryMatch,     // F8: an earlier entry that starts as the entry does
    kHistoryOldest,    // Page Up
    kHistoryNewest,    // Page Down
    kHistoryList,      // F7: the list of earlier entries, to pick one from
    kHistoryNumber,    // F9: an earlier entry by its number
};

struct KeyPress {
    Edit edit = Edit::kNone;
    unsigned char bytes[4] = {};
    std::uint8_t length = 0;
};

// Reads one key and says what it does: an escape sequence is read whole and
// means its key or nothing, a UTF-8 sequence is one character, invalid UTF-8
// and control bytes other than the editing ones are ignored. The terminal's
// editing characters count where they are control characters: a printable
// one (`stty erase #`) is a character like any other.
KeyPress ReadKeyPress(ByteSource& source, const Settings& settings);

}  // namespace console80::editing
