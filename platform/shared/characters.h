// Characters as a terminal takes them: which bytes form a UTF-8 character,
// the columns it takes, where the cursor goes after it, and where one
// character of an entry ends. Nothing here knows of keys, entries or screens.
#pragma once

#include <cstddef>
#include <cstdint>

namespace console80::editing {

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

// One character: a base and the combining marks after it, or one byte of an
// 8-bit character set. Offsets are byte offsets into bytes[0, length).
std::size_t NextCharacter(const unsigned char* bytes, std::size_t length, std::size_t at,
                          bool utf8);
std::size_t PreviousCharacter(const unsigned char* bytes, std::size_t length, std::size_t at,
                              bool utf8);

// Characters counted: how many start before `at`, and the offset of the one
// with a given index (`length` when there are fewer).
std::size_t CharacterIndex(const unsigned char* bytes, std::size_t length, std::size_t at,
                           bool utf8);
std::size_t CharacterOffset(const unsigned char* bytes, std::size_t length, std::size_t index,
                            bool utf8);

// The first character after the one at `at` whose first code point is the
// given one (its bytes); `length` when there is none.
std::size_t FindCharacterAfter(const unsigned char* bytes, std::size_t length, std::size_t at,
                               const unsigned char* code_point, std::size_t code_point_length,
                               bool utf8);

}  // namespace console80::editing
