// Only the history of entries lives here: the ring of this process's entries,
// their bytes one after the other, oldest first. Which entry a key brings back
// is line_editing.cpp's.

#include "platform/editing/entry_history.h"

#include <cstring>

namespace console80::editing::history {
namespace {

// Keeps the entries packed in one array with their lengths in step, so an entry's place is the sum
// of the lengths before it. Remember drops entries from the front until the new one fits, which
// keeps count within limit and used within room.
struct Ring {
    unsigned char bytes[room];
    std::size_t lengths[limit];
    std::size_t count = 0;
    std::size_t used = 0;
};
Ring ring;

// Requires an entry; the others slide down to offset 0.
void DropOldest() {
    const std::size_t oldest = ring.lengths[0];
    std::memmove(ring.bytes, ring.bytes + oldest, ring.used - oldest);
    std::memmove(ring.lengths, ring.lengths + 1, (ring.count - 1) * sizeof ring.lengths[0]);
    ring.used -= oldest;
    --ring.count;
}

bool SameAsNewest(const unsigned char* bytes, std::size_t length) {
    if (ring.count == 0) {
        return false;
    }
    std::size_t newest_length = 0;
    const unsigned char* newest = EntryBack(1, &newest_length);
    return newest_length == length && std::memcmp(newest, bytes, length) == 0;
}

}  // namespace

std::size_t Count() { return ring.count; }

// back runs from 1, the newest, to Count(), the oldest. The pointer leads into the ring, so a
// later Remember may move or overwrite what it shows.
const unsigned char* EntryBack(std::size_t back, std::size_t* length) {
    const std::size_t index = ring.count - back;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < index; ++i) {
        offset += ring.lengths[i];
    }
    *length = ring.lengths[index];
    return ring.bytes + offset;
}

void Remember(const unsigned char* bytes, std::size_t length) {
    if (length == 0 || length > room || SameAsNewest(bytes, length)) {
        return;
    }
    // Ends because length is at most room, and an emptied ring has used at 0.
    while (ring.count == limit || ring.used + length > room) {
        DropOldest();
    }
    std::memcpy(ring.bytes + ring.used, bytes, length);
    ring.lengths[ring.count++] = length;
    ring.used += length;
}

void Clear() { ring.count = ring.used = 0; }

}  // namespace console80::editing::history
