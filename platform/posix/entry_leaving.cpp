// Only the way a signal's handler leaves the entry being edited lives here:
// before the end of the process or a stop, the cursor goes to column 0 of
// the row below the entry, as Enter leaves it, so that what the shell writes
// next lands below it. The bytes are made ready after each drawing; the
// handler only writes them.

#include <unistd.h>

#include "platform/posix/internal.h"
#include "platform/posix/signal_shared.h"

namespace console80::platform::posix {
namespace {

// CR, ESC [ n B, and LF: to column 0 first, so that LF goes down alone where
// the terminal does not return on it.
struct Leaving {
    char bytes[32];
    std::size_t length;
};
SignalSharedRecord<Leaving> leaving;  // none shown while no entry is drawn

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

bool InForeground() { return OwnGroupInForeground(STDOUT_FILENO); }

void NoteEntryDrawn(const editing::DrawnRows& rows) {
    leaving.Rewrite([&](Leaving& next) {
        next.length = 0;
        next.bytes[next.length++] = '\r';
        next.length +=
            CursorSequence(rows.last_row - rows.cursor_row, 'B', next.bytes + next.length);
        next.bytes[next.length++] = '\n';
    });
}

void NoteNoEntry() { leaving.Withdraw(); }

// The bytes go out once: a second signal before the entry is drawn again
// finds none.
void LeaveEditedEntry() {
    const Leaving* const shown = leaving.Shown();
    if (shown == nullptr || !InForeground()) {
        return;
    }
    leaving.Withdraw();
    const int saved_errno = errno;
    RetryOnInterrupt([&] { return WriteTerminal(STDOUT_FILENO, shown->bytes, shown->length); });
    errno = saved_errno;
}

}  // namespace console80::platform::posix
