// Only the keys read from a terminal for a line edited in the layer live here:
// the bytes read ahead of the editor, in order, for it and for the next read
// of either kind; the waits within a key; and the terminal's answers to a
// question about its cursor, taken out from among the keys. What the keys do
// lives in platform/editing/, the editor's terminal side in line_editor.cpp.

#include <cstring>

#include "platform/posix/borrowed_signals.h"
#include "platform/posix/internal.h"

namespace console80::platform::posix {
namespace {

// Room for what one read of the terminal gives in non-canonical mode.
struct KeysAhead {
    unsigned char bytes[4096];
    std::size_t start = 0;
    std::size_t end = 0;
};
KeysAhead ahead;

// The terminal being read.
struct KeysRead {
    int fd = -1;
    std::size_t typed_before = 0;  // bytes the terminal held when the read began
    unsigned char end_of_file = 0x04;
};
KeysRead read_from;

timespec TimeLeft(const timespec& deadline) {
    const int left_ms = MillisecondsUntil(deadline);
    return {left_ms / 1000, static_cast<long>(left_ms % 1000) * 1000000L};
}

// NUL, in what the terminal held when the read began, is where Ctrl+D ended a
// line in canonical mode; typed now, NUL is a key of no use.
void MarkEndsOfFile(unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count && read_from.typed_before > 0;
         ++i, --read_from.typed_before) {
        if (bytes[i] == 0) {
            bytes[i] = read_from.end_of_file;
        }
    }
}

std::size_t BytesWaitingIn(int fd) {
    int count = 0;
    return TerminalBytesWaiting(fd, &count) == 0 && count > 0 ? static_cast<std::size_t>(count) : 0;
}

}  // namespace

void BeginKeysAhead(int fd, unsigned char end_of_file) {
    read_from.fd = fd;
    read_from.typed_before = BytesWaitingIn(fd);
    read_from.end_of_file = end_of_file;
}

// A wait within a key, to a deadline on the monotonic clock, so that no
// signal lengthens it. The borrowed signals are let through only inside the
// wait, so that one that comes just before it is not left unseen.
Waited WaitForKeys(const timespec& deadline) {
    const sigset_t borrowed = BorrowedSignalSet();
    sigset_t outside;
    sigprocmask(SIG_BLOCK, &borrowed, &outside);
    if (AnySignalSeen()) {
        sigprocmask(SIG_SETMASK, &outside, nullptr);
        return Waited::kSignalled;
    }
    const timespec left = TimeLeft(deadline);
    const int result = WaitTerminal(read_from.fd, left, outside);
    const int error = errno;
    sigprocmask(SIG_SETMASK, &outside, nullptr);
    if (result > 0) {
        return Waited::kReadable;
    }
    if (result < 0 && error == EINTR) {
        return Waited::kSignalled;
    }
    // A descriptor that cannot be waited on is read, and its read fails.
    return result < 0 ? Waited::kReadable : Waited::kTimedOut;
}

bool HasKeysAhead() { return ahead.start < ahead.end; }

// What the terminal has is added after the keys still ahead. The read waits
// when there is nothing yet, until a key or a signal.
Read ReadMoreKeys() {
    const std::size_t kept = ahead.end - ahead.start;
    std::memmove(ahead.bytes, ahead.bytes + ahead.start, kept);
    ahead.start = 0;
    ahead.end = kept;
    if (kept == sizeof ahead.bytes) {
        return Read::kKeys;
    }
    const long got = ReadTerminal(read_from.fd, ahead.bytes + kept, sizeof ahead.bytes - kept);
    if (got < 0 && errno == EINTR) {
        return Read::kInterrupted;
    }
    if (got <= 0) {
        return Read::kEnded;
    }
    MarkEndsOfFile(ahead.bytes + kept, static_cast<std::size_t>(got));
    ahead.end += static_cast<std::size_t>(got);
    return Read::kKeys;
}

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

void PutBackKey(int byte) {
    if (byte < 0) {
        return;
    }
    if (ahead.start == 0) {
        // Only a byte just taken comes back, so there is room before it.
        return;
    }
    ahead.bytes[--ahead.start] = static_cast<unsigned char>(byte);
}

int TakeKeyAhead() { return HasKeysAhead() ? ahead.bytes[ahead.start++] : -1; }

void DropKeysAhead() { ahead.start = ahead.end = 0; }

}  // namespace console80::platform::posix
