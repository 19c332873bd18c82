// Only the keys that an edited line read from its terminal beyond what it
// took live here: the bytes, in order, for the line and for the next read of
// either kind, each with the moment it came, and the terminal's answers to a
// question about its cursor or about itself, taken out from among them.
//
// The moments keep keys apart as they were typed while the editor could not
// take them (it waited for the terminal's answer): an Esc and a key 120 ms
// after it are two keys, though both are ahead when the editor looks. How they are read is each
// platform's (posix/key_waits.cpp, wasm/line_editor.cpp); what the keys do lives in
// platform/editing/.

#include <cstdint>
#include <cstring>

#include "platform/terminal/internal.h"

namespace console80::platform::terminal {
namespace {

// A moment of the monotonic clock in milliseconds, wrapping around: only the
// difference of two near moments is taken.
using Moment = std::uint32_t;

Moment Now() {
    const timespec now = DeadlineAfter(0);
    return static_cast<Moment>(now.tv_sec) * 1000u + static_cast<Moment>(now.tv_nsec / 1000000);
}

// Room for what one read of the terminal gives in non-canonical mode, and when
// each byte came.
struct KeysAhead {
    unsigned char bytes[4096];
    Moment came[4096];
    std::size_t start = 0;
    std::size_t end = 0;
    Moment last_taken = 0;  // when the byte taken last came
};
KeysAhead keys_ahead;

void RemoveKeys(std::size_t at, std::size_t count) {
    const std::size_t after = keys_ahead.end - at - count;
    std::memmove(keys_ahead.bytes + at, keys_ahead.bytes + at + count, after);
    std::memmove(keys_ahead.came + at, keys_ahead.came + at + count, after * sizeof(Moment));
    keys_ahead.end -= count;
}

}  // namespace

// The keys still ahead move to the front, and the room after them is given.
KeysRoom RoomForKeys() {
    const std::size_t kept = keys_ahead.end - keys_ahead.start;
    std::memmove(keys_ahead.bytes, keys_ahead.bytes + keys_ahead.start, kept);
    std::memmove(keys_ahead.came, keys_ahead.came + keys_ahead.start, kept * sizeof(Moment));
    keys_ahead.start = 0;
    keys_ahead.end = kept;
    return {keys_ahead.bytes + kept, sizeof keys_ahead.bytes - kept};
}

void AddKeysAhead(std::size_t count) {
    const Moment now = Now();
    for (std::size_t i = keys_ahead.end; i < keys_ahead.end + count; ++i) {
        keys_ahead.came[i] = now;
    }
    keys_ahead.end += count;
}

bool HasKeysAhead() { return keys_ahead.start < keys_ahead.end; }

int TakeKeyAhead() {
    if (!HasKeysAhead()) {
        return -1;
    }
    keys_ahead.last_taken = keys_ahead.came[keys_ahead.start];
    return keys_ahead.bytes[keys_ahead.start++];
}

int KeyWaitLeft(int wait_ms) {
    const Moment waited = Now() - keys_ahead.last_taken;
    return waited >= static_cast<Moment>(wait_ms) ? 0 : wait_ms - static_cast<int>(waited);
}

bool NextKeyCameWithin(int wait_ms) {
    return HasKeysAhead() && keys_ahead.came[keys_ahead.start] - keys_ahead.last_taken <=
                                 static_cast<Moment>(wait_ms);
}

// Only a byte just taken comes back, so there is room before it.
void PutBackKey(int byte) {
    if (byte >= 0 && keys_ahead.start > 0) {
        keys_ahead.bytes[--keys_ahead.start] = static_cast<unsigned char>(byte);
    }
}

void DropKeysAhead() { keys_ahead.start = keys_ahead.end = 0; }

namespace {

bool IsDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

struct Answer {
    unsigned numbers[3] = {0, 0, 0};  // the first ones, each at most 10000
    int count = 0;                    // how many it had; 0 for no answer
};

// An answer of the terminal's among the keys ahead, ESC [, the `marker` when
// it is not 0, numbers parted by ';', and `final`, that `fits` takes: taken
// out and given.
Answer TakeAnswer(char marker, char final, bool (*fits)(const Answer&)) {
    for (std::size_t at = keys_ahead.start; at + 1 < keys_ahead.end; ++at) {
        if (keys_ahead.bytes[at] != 0x1B || keys_ahead.bytes[at + 1] != '[') {
            continue;
        }
        std::size_t end = at + 2;
        if (marker != 0 && (end >= keys_ahead.end || keys_ahead.bytes[end++] != marker)) {
            continue;
        }
        Answer answer;
        answer.count = 1;
        for (; end < keys_ahead.end &&
               (IsDigit(keys_ahead.bytes[end]) || keys_ahead.bytes[end] == ';');
             ++end) {
            unsigned* number = answer.count <= 3 ? &answer.numbers[answer.count - 1] : nullptr;
            if (keys_ahead.bytes[end] == ';') {
                ++answer.count;
            } else if (number != nullptr && *number < 10000) {
                *number = *number * 10 + (keys_ahead.bytes[end] - '0');
            }
        }
        if (end < keys_ahead.end && keys_ahead.bytes[end] == final && fits(answer)) {
            RemoveKeys(at, end + 1 - at);
            return answer;
        }
    }
    return {};
}

bool IsCursorPlace(const Answer& answer) { return answer.count == 2 && answer.numbers[1] > 0; }

bool IsAnyAnswer(const Answer&) { return true; }

}  // namespace

// A cursor position report, ESC [ row ; column R, among the keys ahead: taken
// out, and its row and column (from 1) given; 0 and 0 when there is none yet.
CursorReport TakeCursorReport() {
    const Answer answer = TakeAnswer(0, 'R', IsCursorPlace);
    if (answer.count == 0) {
        return {};
    }
    return {static_cast<int>(answer.numbers[0]), static_cast<int>(answer.numbers[1])};
}

// The terminal's answer about itself, ESC [ > kind ; version ; ... c.
TerminalIdentity TakeTerminalIdentity() {
    const Answer answer = TakeAnswer('>', 'c', IsAnyAnswer);
    TerminalIdentity identity;
    identity.answered = answer.count > 0;
    identity.kind = answer.numbers[0];
    identity.version = answer.numbers[1];
    return identity;
}

}  // namespace console80::platform::terminal
