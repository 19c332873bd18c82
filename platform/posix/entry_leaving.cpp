// Only the way a signal's handler leaves the entry being edited lives here:
// before the end of the process or a stop, the cursor goes to column 0 of
// the row below the entry, as Enter leaves it, so that what the shell writes
// next lands below it. The bytes are made ready after each drawing; the
// handler only writes them.

#include <unistd.h>

#include "platform/posix/internal.h"
#include "platform/shared/control_sequences.h"
#include "platform/terminal/signal_shared.h"

namespace console80::platform::posix {
namespace {

// CR, ESC [ n B, and LF: to column 0 first, so that LF goes down alone where
// the terminal does not return on it.
struct Leaving {
    char bytes[48];
    std::size_t length;
};
SignalSharedRecord<Leaving> bytes_below_entry;  // none shown while no entry is drawn

}  // namespace

bool InForeground() { return OwnGroupInForeground(STDOUT_FILENO); }

void NoteEntryDrawn(const editing::DrawnRows& rows) {
    bytes_below_entry.Rewrite([&](Leaving& next) {
        next.length = 0;
        // The list of earlier entries leaves the alternate screen first.
        if (rows.alternate_screen) {
            constexpr char leave_alternate[] = "\x1b[?1049l";
            for (const char c : leave_alternate) {
                if (c != '\0') next.bytes[next.length++] = c;
            }
        }
        next.bytes[next.length++] = '\r';
        next.length += PutMove(next.bytes + next.length, rows.last_row - rows.cursor_row, 'B');
        next.bytes[next.length++] = '\n';
    });
}

void NoteNoEntry() { bytes_below_entry.Withdraw(); }

// The bytes go out once: a second signal before the entry is drawn again
// finds none.
void LeaveEditedEntry() {
    const Leaving* const shown = bytes_below_entry.Shown();
    if (shown == nullptr || !InForeground()) {
        return;
    }
    bytes_below_entry.Withdraw();
    const int saved_errno = errno;
    RetryOnInterrupt([&] { return WriteTerminal(STDOUT_FILENO, shown->bytes, shown->length); });
    errno = saved_errno;
}

}  // namespace console80::platform::posix
