// Only the way a signal's handler leaves the entry being edited lives here:
// before the end of the process or a stop, the cursor goes to column 0 of
// the row below the entry, as Enter leaves it, so that what the shell writes
// next lands below it. The bytes are made ready after each drawing, while
// nothing interrupts; the handler only writes them.

#include <csignal>
#include <unistd.h>

#include "platform/posix/internal.h"

namespace console80::platform::posix {
namespace {

// CR, ESC [ n B, and LF: to column 0 first, so that LF goes down alone where
// the terminal does not return on it.
struct Leaving {
    char bytes[32];
    volatile std::sig_atomic_t length = 0;  // 0 while no entry is drawn
};
Leaving leaving;

}  // namespace

std::size_t CursorSequence(long count, char final, char* bytes) {
    if (count <= 0) {
        return 0;
    }
    std::size_t length = 0;
    bytes[length++] = '\x1b';
    bytes[length++] = '[';
    char digits[20];
    std::size_t digit_count = 0;
    do {
        digits[digit_count++] = static_cast<char>('0' + count % 10);
        count /= 10;
    } while (count != 0);
    while (digit_count > 0) {
        bytes[length++] = digits[--digit_count];
    }
    bytes[length++] = final;
    return length;
}

bool InForeground() {
    return OwnGroupInForeground(STDOUT_FILENO);
}

void NoteEntryDrawn(const editing::DrawnRows& rows) {
    leaving.length = 0;
    std::size_t length = 0;
    leaving.bytes[length++] = '\r';
    length += CursorSequence(rows.last_row - rows.cursor_row, 'B', leaving.bytes + length);
    leaving.bytes[length++] = '\n';
    leaving.length = static_cast<std::sig_atomic_t>(length);
}

void NoteNoEntry() { leaving.length = 0; }

void LeaveEditedEntry() {
    const std::size_t length = static_cast<std::size_t>(leaving.length);
    if (length == 0 || !InForeground()) {
        return;
    }
    leaving.length = 0;
    const int saved_errno = errno;
    RetryOnInterrupt([&] { return WriteTerminal(STDOUT_FILENO, leaving.bytes, length); });
    errno = saved_errno;
}

}  // namespace console80::platform::posix
