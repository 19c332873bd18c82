// The earlier entries of this process, a bounded ring in static storage: what
// Up, Down and the console's history keys walk, and what F1 to F3 copy from.
// Nothing here knows of keys, the entry being edited or the screen.
#pragma once

#include <cstddef>

namespace console80::editing::history {

// At most this many entries, of at most this many bytes together; the oldest
// make room for a new one.
inline constexpr std::size_t limit = 50;
inline constexpr std::size_t room = 16384;

std::size_t Count();

// The entry `back` steps back, 1 for the newest, up to Count().
const unsigned char* EntryBack(std::size_t back, std::size_t* length);

// Keeps an entry as the newest, unless it is empty, longer than the whole
// room, or the same as the newest.
void Remember(const unsigned char* bytes, std::size_t length);

void Clear();

}  // namespace console80::editing::history
