// Only what WASI has of a terminal's mode lives here: nothing. WASI (preview 1)
// knows no terminal modes, sizes or signals. A terminal that a page gives a
// module (a character device for standard input and output) hands over every
// key as it is typed, without a line mode of its own, and the layer edits
// lines itself (line_editor.cpp); a terminal that a runtime hands on from its
// host keeps whatever mode the host set. Its size is the console's 80 x 25.

#include <poll.h>
#include <unistd.h>

#include "platform/terminal/internal.h"

namespace console80::platform::terminal {

void ApplyTerminalMode(int, DWORD) {}

bool AskTerminalSize(int, int*, int*) { return false; }

// Keys typed ahead are what the terminal has ready now: read and dropped.
void DiscardTypedAhead(int fd) {
    char dropped[256];
    pollfd readable{fd, POLLIN, 0};
    while (::poll(&readable, 1, 0) > 0 && (readable.revents & POLLIN) != 0 &&
           ::read(fd, dropped, sizeof dropped) > 0) {
    }
}

// Nothing stops a module and continues it.
bool TakeContinued() { return false; }

}  // namespace console80::platform::terminal
