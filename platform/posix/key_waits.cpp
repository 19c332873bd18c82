// Only the reads of the keys an edited line takes from a POSIX terminal live
// here: what the terminal gives added to the keys ahead (terminal/
// keys_ahead.cpp), with the NUL of a Ctrl+D typed before the line began, and
// the waits within a key, which the borrowed signals may end. What the keys
// do lives in platform/editing/, the editor's terminal side in line_editor.cpp.

#include "platform/posix/borrowed_signals.h"
#include "platform/posix/internal.h"

namespace console80::platform::posix {
namespace {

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

// What the terminal has is added after the keys still ahead. The read waits
// when there is nothing yet, until a key or a signal.
Read ReadMoreKeys() {
    const KeysRoom room = RoomForKeys();
    if (room.size == 0) {
        return Read::kKeys;
    }
    const long got = ReadTerminal(read_from.fd, room.bytes, room.size);
    if (got < 0 && errno == EINTR) {
        return Read::kInterrupted;
    }
    if (got <= 0) {
        return Read::kEnded;
    }
    MarkEndsOfFile(room.bytes, static_cast<std::size_t>(got));
    AddKeysAhead(static_cast<std::size_t>(got));
    return Read::kKeys;
}

}  // namespace console80::platform::posix
