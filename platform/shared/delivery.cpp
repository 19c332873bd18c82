// Only the delivery of input in the console's form lives here, the same on
// every platform: the pending rest of a read, the script read from a file or a
// pipe, and the decoding of a key read. The raw reads are each platform's.

#include "platform/shared/delivery.h"
#include "platform/shared/key_decoding.h"

namespace console80::platform::delivery {
namespace {

struct PendingRest {
    char bytes[line_limit + 1 + 2];  // a whole terminal read, then CR LF
    std::size_t start = 0;
    std::size_t end = 0;
};
PendingRest pending;

// Input that is not a console is read in blocks; what is read ahead here is
// still the unread script, which a flush leaves alone.
struct ScriptBuffer {
    char bytes[2 * (line_limit + 1)];
    std::size_t start = 0;
    std::size_t end = 0;
};
ScriptBuffer script;

bool HasPending() { return pending.start < pending.end; }

DWORD DeliverPending(void* buffer, DWORD requested) {
    auto* out = static_cast<char*>(buffer);
    DWORD count = 0;
    while (count < requested && HasPending()) {
        out[count++] = pending.bytes[pending.start++];
    }
    return count;
}

void EchoLine(const char* characters, std::size_t length) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    WriteConsoleA(output, characters, static_cast<DWORD>(length), &written, nullptr);
    WriteConsoleA(output, "\r\n", 2, &written, nullptr);
}

std::size_t ScriptAvailable() { return script.end - script.start; }

// What is not taken yet moves to the start only when the buffer's end is
// reached (or costs nothing to move), so that a script that comes a few bytes
// a read costs what one that comes at once does.
bool RefillScript(HANDLE input) {
    const std::size_t available = ScriptAvailable();
    if (available == 0 || script.end == sizeof script.bytes) {
        for (std::size_t i = 0; i < available; ++i) {
            script.bytes[i] = script.bytes[script.start + i];
        }
        script.start = 0;
        script.end = available;
    }
    const std::size_t got =
        ReadSome(input, script.bytes + script.end, sizeof script.bytes - script.end);
    script.end += got;
    return got > 0;
}

std::size_t FindLineFeed(const char* bytes, std::size_t count) {
    std::size_t i = 0;
    while (i < count && bytes[i] != '\n') {
        ++i;
    }
    return i;
}

// Keys that yield no character (arrows, function keys) are skipped, as the
// console skips them; Esc alone is 27, and Alt with a key gives the key.
int ReadKey(HANDLE input, int (*next_byte)(HANDLE, int)) {
    editing::ByteSource source{input, next_byte};
    for (;;) {
        const editing::RawKey key = editing::ReadRawKey(source);
        switch (key.kind) {
            case editing::KeyKind::kEnded: return -1;
            case editing::KeyKind::kEscape: return 0x1B;
            case editing::KeyKind::kByte:
            case editing::KeyKind::kAlt: return key.byte;
            case editing::KeyKind::kSequence: break;
        }
    }
}

}  // namespace

DWORD Deliver(HANDLE input, void* buffer, DWORD requested, bool (*take_input)(HANDLE)) {
    if (requested == 0 || (!HasPending() && !take_input(input))) {
        return 0;
    }
    return DeliverPending(buffer, requested);
}

void DropPending() { pending.start = pending.end = 0; }

void ForgetInput() {
    DropPending();
    script.start = script.end = 0;
}

void PresentLine(const char* characters, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        pending.bytes[i] = characters[i];
    }
    pending.bytes[length] = '\r';
    pending.bytes[length + 1] = '\n';
    pending.start = 0;
    pending.end = length + 2;
}

void PresentKey(unsigned char key) {
    pending.bytes[0] = static_cast<char>(key);
    pending.start = 0;
    pending.end = 1;
}

const char* PendingBytes(std::size_t* length) {
    *length = pending.end - pending.start;
    return pending.bytes + pending.start;
}

bool TakeScriptLine(HANDLE input) {
    // The bytes searched so far hold no LF; a refill only adds to them.
    std::size_t searched = 0;
    for (;;) {
        const char* start = script.bytes + script.start;
        const std::size_t available = ScriptAvailable();
        // A line of line_limit characters still comes whole with its LF, also
        // when the LF comes in a later read: a piece waits for the character
        // after it.
        const std::size_t scanned = available < line_limit + 1 ? available : line_limit + 1;
        std::size_t length = searched + FindLineFeed(start + searched, scanned - searched);
        searched = length;
        const bool has_line_feed = length < scanned;
        const bool is_piece = !has_line_feed && length > line_limit;
        if (is_piece) {
            length = line_limit;
        }
        if (has_line_feed || is_piece || (!RefillScript(input) && length > 0)) {
            // RefillScript moves the bytes, so the line is found again.
            start = script.bytes + script.start;
            const std::size_t consumed = length + (has_line_feed ? 1 : 0);
            // A script written with CR LF line ends reads as the same lines.
            if (has_line_feed && length > 0 && start[length - 1] == '\r') {
                --length;
            }
            PresentLine(start, length);
            EchoLine(start, length);
            script.start += consumed;
            return true;
        }
        if (ScriptAvailable() == 0) {
            return false;
        }
    }
}

int NextScriptByte(HANDLE input, int wait_ms) {
    if (ScriptAvailable() == 0) {
        if (wait_ms >= 0 && !WaitReadable(input, wait_ms)) {
            return -1;
        }
        if (!RefillScript(input)) {
            return -1;
        }
    }
    const auto byte = static_cast<unsigned char>(script.bytes[script.start++]);
    return byte == '\n' ? '\r' : byte;
}

bool TakeKey(HANDLE input, int (*next_byte)(HANDLE, int)) {
    const int key = ReadKey(input, next_byte);
    if (key < 0) {
        return false;
    }
    PresentKey(static_cast<unsigned char>(key));
    return true;
}

bool TakeInputIn(HANDLE input, DWORD mode, bool is_terminal, const TerminalInput& terminal) {
    if ((mode & ENABLE_LINE_INPUT) != 0) {
        return is_terminal ? terminal.take_line(input) : TakeScriptLine(input);
    }
    return TakeKey(input, is_terminal ? terminal.next_byte : NextScriptByte);
}

}  // namespace console80::platform::delivery
