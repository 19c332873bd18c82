// Only the keys that an edited line read from its terminal beyond what it
// took live here: the bytes, in order, for the line and for the next read of
// either kind, and the terminal's answers to a question about its cursor,
// taken out from among them. How they are read is each platform's
// (posix/key_waits.cpp, wasm/line_editor.cpp); what the keys do lives in
// platform/editing/.

#include <cstring>

#include "platform/terminal/internal.h"

namespace console80::platform::terminal {
namespace {

// Room for what one read of the terminal gives in non-canonical mode.
struct KeysAhead {
    unsigned char bytes[4096];
    std::size_t start = 0;
    std::size_t end = 0;
};
KeysAhead ahead;

}  // namespace

// The keys still ahead move to the front, and the room after them is given.
KeysRoom RoomForKeys() {
    const std::size_t kept = ahead.end - ahead.start;
    std::memmove(ahead.bytes, ahead.bytes + ahead.start, kept);
    ahead.start = 0;
    ahead.end = kept;
    return {ahead.bytes + kept, sizeof ahead.bytes - kept};
}

void AddKeysAhead(std::size_t count) { ahead.end += count; }

bool HasKeysAhead() { return ahead.start < ahead.end; }

int TakeKeyAhead() { return HasKeysAhead() ? ahead.bytes[ahead.start++] : -1; }

// Only a byte just taken comes back, so there is room before it.
void PutBackKey(int byte) {
    if (byte >= 0 && ahead.start > 0) {
        ahead.bytes[--ahead.start] = static_cast<unsigned char>(byte);
    }
}

void DropKeysAhead() { ahead.start = ahead.end = 0; }

// A cursor position report, ESC [ row ; column R, among the keys ahead: taken
// out, and its row and column (from 1) given; 0 and 0 when there is none yet.
CursorReport TakeCursorReport() {
    for (std::size_t at = ahead.start; at + 1 < ahead.end; ++at) {
        if (ahead.bytes[at] != 0x1B || ahead.bytes[at + 1] != '[') {
            continue;
        }
        std::size_t end = at + 2;
        unsigned numbers[2] = {0, 0};
        int number = 0;
        while (end < ahead.end && number < 2 &&
               ((ahead.bytes[end] >= '0' && ahead.bytes[end] <= '9') || ahead.bytes[end] == ';')) {
            if (ahead.bytes[end] == ';') {
                ++number;
            } else if (numbers[number] < 10000) {
                numbers[number] = numbers[number] * 10 + (ahead.bytes[end] - '0');
            }
            ++end;
        }
        if (end < ahead.end && ahead.bytes[end] == 'R' && number == 1 && numbers[1] > 0) {
            std::memmove(ahead.bytes + at, ahead.bytes + end + 1, ahead.end - end - 1);
            ahead.end -= end + 1 - at;
            return {static_cast<int>(numbers[0]), static_cast<int>(numbers[1])};
        }
    }
    return {};
}

}  // namespace console80::platform::terminal
