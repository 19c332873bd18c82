// Only the terminal's settings live here: what the key decoding, the line
// editor and its drawing need to know of the terminal they run on, read from
// it by each platform (its termios on POSIX, a POSIX terminal's defaults on
// WASI).
#pragma once

namespace console80::editing {

// The terminal's own editing characters and its kind. A character set to 0
// (disabled) matches nothing.
struct Settings {
    unsigned char erase = 0x7F;
    unsigned char kill = 0x15;
    unsigned char word_erase = 0x17;
    unsigned char end_of_file = 0x04;
    bool utf8 = true;             // else an 8-bit character set
    bool newline_returns = true;  // LF written goes to column 0 (the tty adds CR)
    // TERM names st, whose keys outside the keypad's application mode take
    // the forms of screen sequences: Delete ESC [ P, Insert ESC [ 4 h.
    bool st_keys = false;
    // The terminal inserts and deletes characters within a row (ESC [ n @,
    // ESC [ n P), and has an alternate screen (ESC [ ? 1049 h, l).
    bool inserts_and_deletes = false;
    bool alternate_screen = false;
};

}  // namespace console80::editing
