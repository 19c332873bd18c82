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
KeysAhead keys_ahead;

}  // namespace

// The keys still ahead move to the front, and the room after them is given.
KeysRoom RoomForKeys() {
    const std::size_t kept = keys_ahead.end - keys_ahead.start;
    std::memmove(keys_ahead.bytes, keys_ahead.bytes + keys_ahead.start, kept);
    keys_ahead.start = 0;
    keys_ahead.end = kept;
    return {keys_ahead.bytes + kept, sizeof keys_ahead.bytes - kept};
}

void AddKeysAhead(std::size_t count) { keys_ahead.end += count; }

bool HasKeysAhead() { return keys_ahead.start < keys_ahead.end; }

int TakeKeyAhead() { return HasKeysAhead() ? keys_ahead.bytes[keys_ahead.start++] : -1; }

// Only a byte just taken comes back, so there is room before it.
void PutBackKey(int byte) {
    if (byte >= 0 && keys_ahead.start > 0) {
        keys_ahead.bytes[--keys_ahead.start] = static_cast<unsigned char>(byte);
    }
}

void DropKeysAhead() { keys_ahead.start = keys_ahead.end = 0; }

// A cursor position report, ESC [ row ; column R, among the keys ahead: taken
// out, and its row and column (from 1) given; 0 and 0 when there is none yet.
CursorReport TakeCursorReport() {
    for (std::size_t at = keys_ahead.start; at + 1 < keys_ahead.end; ++at) {
        if (keys_ahead.bytes[at] != 0x1B || keys_ahead.bytes[at + 1] != '[') {
            continue;
        }
        std::size_t end = at + 2;
        unsigned numbers[2] = {0, 0};
        int number = 0;
        while (end < keys_ahead.end && number < 2 &&
               ((keys_ahead.bytes[end] >= '0' && keys_ahead.bytes[end] <= '9') ||
                keys_ahead.bytes[end] == ';')) {
            if (keys_ahead.bytes[end] == ';') {
                ++number;
            } else if (numbers[number] < 10000) {
                numbers[number] = numbers[number] * 10 + (keys_ahead.bytes[end] - '0');
            }
            ++end;
        }
        if (end < keys_ahead.end && keys_ahead.bytes[end] == 'R' && number == 1 && numbers[1] > 0) {
            std::memmove(keys_ahead.bytes + at, keys_ahead.bytes + end + 1,
                         keys_ahead.end - end - 1);
            keys_ahead.end -= end + 1 - at;
            return {static_cast<int>(numbers[0]), static_cast<int>(numbers[1])};
        }
    }
    return {};
}

}  // namespace console80::platform::terminal
