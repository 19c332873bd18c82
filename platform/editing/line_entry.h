// The entry being edited, as a record: its bytes, the edit point and the
// mode. line_editing.cpp owns the one entry and changes it; the drawing only
// reads the entry it is given. Nothing here draws or decodes.
#pragma once

#include <cstddef>

namespace console80::editing {

// The longest entry, in bytes; what does not fit is ignored.
inline constexpr std::size_t entry_limit = 4095;

// The entry: its bytes, the edit point (a byte offset at a character's
// start) and whether typing overwrites.
struct Entry {
    unsigned char bytes[entry_limit];
    std::size_t length = 0;
    std::size_t cursor = 0;
    bool overwrite = false;
};

}  // namespace console80::editing
