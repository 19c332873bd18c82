// The line editor that a terminal's own line mode lacks: the console's editing
// keys (arrows, Home and End, Delete, Insert, Esc, history) and the ones users
// of POSIX shells type by habit, with the entry drawn as the console draws it.
//
// Portable on purpose: keys are decoded apart from the edits, and the edits
// apart from the screen, so that all of it runs in-process in unit tests and
// fuzzers. Only reading the terminal and writing the drawing out belong to a
// platform (platform/posix/line_editor.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace platform::editing {

// ---------------------------------------------------------- Characters

// The length of the well-formed UTF-8 sequence at the start of bytes (2 to 4
// bytes, shortest form, no surrogate, at most U+10FFFF) and its code point;
// 0 when the bytes start no such sequence (ASCII included).
std::size_t DecodeUtf8(const unsigned char* bytes, std::size_t count, std::uint32_t* code_point);

// The length of the UTF-8 sequence that a byte leads (2 to 4), 0 for a byte
// that leads none: ASCII, a continuation, C0, C1, F5 to FF.
std::size_t Utf8LengthOfLead(unsigned char lead);

// The columns a character takes on a terminal: 0 for a combining mark, 2 for a
// wide East Asian character, 1 for every other.
int ColumnsOf(std::uint32_t code_point);

// Where a terminal's cursor stands on its row: its column and whether a wrap
// is pending (the last column written, the next character goes to the next
// row). The row itself is of no concern here.
struct RowPosition {
    int column = 0;
    bool wrap_pending = false;
};

// The cursor after a character of `columns` columns is written at it on a
// terminal `width` columns wide; a wide character that does not fit on the
// rest of its row starts the next row.
void AdvanceOverCharacter(RowPosition& position, int columns, int width);

// ---------------------------------------------------------------- Keys

// A key read byte by byte, as a terminal sends it. A key after Esc that
// arrives within escape_wait_ms belongs to it: an arrow or function key's
// sequence, or Alt with a key. Terminals send a sequence in one write, so its
// bytes arrive well within it, while a person does not type a second key that
// fast after Esc.
inline constexpr int escape_wait_ms = 50;

// The next byte within wait_ms (for ever when negative), or -1 when none came
// or the input has ended.
using NextByte = int (*)(HANDLE input, int wait_ms);

// Bytes of one key, with room to put back one byte read past its end.
struct ByteSource {
    HANDLE input;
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

// ------------------------------------------------------------- The entry

// The longest entry, in bytes; what does not fit is ignored.
inline constexpr std::size_t entry_limit = 4095;

// What a key did: the entry goes on, is done (Enter), or the input ended.
enum class Outcome : std::uint8_t { kGoesOn, kDone, kEnded };

// Where drawn bytes go: escape sequences and text alike, in order.
using Emit = void (*)(const char* bytes, std::size_t count);

// Starts an entry at `start`, the cursor's column on a terminal `width`
// columns wide (width when a wrap is pending after the last column), drawing
// through emit. Insert mode; history from earlier entries of this process.
void Begin(const Settings& settings, int start, int width, Emit emit);

// Applies one key to the entry; what it changed is drawn by the next Draw, or,
// after kDone, by DrawLineBreak. kEnded leaves the screen as it is.
Outcome Apply(const KeyPress& key);

// Draws what changed since the last drawing, by the fewest bytes it finds,
// and leaves the cursor at the edit point.
void Draw();

// Draws what changed, then takes the cursor to column 0 of the row below the
// entry, as the echo of Enter does.
void DrawLineBreak();

// The terminal now has `width` columns: the entry is drawn again from its
// start at the new width. Assumes a terminal that does not rewrap its rows.
void Resize(int width);

// The screen changed under the entry (a signal's handler wrote, the shell
// ran): the whole entry is drawn again from `start`, where the cursor stands,
// on rows `width` columns wide.
void DrawAnew(int start, int width);

// Where the cursor stands on its row after the last drawing.
RowPosition CursorPosition();

// Forgets the earlier entries that Up and Down walk.
void ClearHistory();

// The entry's bytes, valid until the next Begin.
const char* EntryBytes(std::size_t* length);

}  // namespace platform::editing
