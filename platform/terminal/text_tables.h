// The tables that the translation of written text (text_translation.cpp)
// looks bytes up in: the code page 437 glyph of each byte, and which bytes do
// not go out as they are on each kind of terminal. Only tables live here.
#pragma once

namespace console80::platform::terminal {

// UTF-8 of the code page 437 glyph of a byte that is a control (below 0x20,
// and 0x7F) or from 0x80.
const char* CodePage437Glyph(unsigned char byte);

// The bytes that do not go out as they are, for each kind of terminal; text is
// copied in runs between them.
struct SpecialBytes {
    bool code_page_437[256];
    bool dumb_utf8[256];
    bool eight_bit[256];
};
extern const SpecialBytes special_bytes;

}  // namespace console80::platform::terminal
