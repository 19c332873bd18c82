// Keys for the portable line editor's unit tests: bytes as a terminal sends
// them, with pauses, read through the editor's own byte source.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/editing/line_editing.h"

namespace editing_keys {

// In a key string: a pause longer than the wait within a key.
inline constexpr char kPause = '\xff';

struct Typed {
    std::vector<int> bytes;  // -1 for a pause
    std::size_t next = 0;
};

inline Typed& TheTyped() {
    static Typed typed;
    return typed;
}

inline int NextTypedByte(console80::platform::HANDLE, int wait_ms) {
    Typed& typed = TheTyped();
    while (typed.next < typed.bytes.size()) {
        const int byte = typed.bytes[typed.next++];
        if (byte >= 0) return byte;
        if (wait_ms >= 0) return -1;
    }
    return -1;
}

// Starts the keys afresh: `keys` is all that will be typed.
inline console80::editing::ByteSource Type(const std::string& keys) {
    Typed& typed = TheTyped();
    typed = Typed{};
    for (const char c : keys) {
        typed.bytes.push_back(c == kPause ? -1 : static_cast<unsigned char>(c));
    }
    return console80::editing::ByteSource{console80::platform::HANDLE{}, NextTypedByte};
}

inline bool AllRead(const console80::editing::ByteSource& source) {
    const Typed& typed = TheTyped();
    return source.held < 0 && typed.next == typed.bytes.size();
}

}  // namespace editing_keys
