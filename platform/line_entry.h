// What the line editor's files share: the entry being edited and the steps of
// its drawing. line_editing.cpp owns the entry and its edits,
// line_drawing.cpp the screen.
#pragma once

#include <cstddef>

#include "platform/line_editing.h"

namespace platform::editing {

// The entry: its bytes, the edit point (a byte offset at a character's
// start) and whether typing overwrites.
struct Entry {
    unsigned char bytes[entry_limit];
    std::size_t length = 0;
    std::size_t cursor = 0;
    bool overwrite = false;
};
const Entry& TheEntry();

// One character: a base and the combining marks after it, or one byte of an
// 8-bit character set. Offsets are byte offsets into bytes[0, length).
std::size_t NextCharacter(const unsigned char* bytes, std::size_t length, std::size_t at,
                          bool utf8);
std::size_t PreviousCharacter(const unsigned char* bytes, std::size_t length, std::size_t at,
                              bool utf8);

// line_drawing.cpp: a drawing starts with nothing of the entry on the screen.
void StartDrawing(const Settings& settings, int start, int width, Emit emit);

}  // namespace platform::editing
