// Only the WASI side of line editing lives here: when the layer edits a line
// itself, the reads around the portable editor of platform/editing/line_editing.h
// into the keys ahead (terminal/keys_ahead.cpp), and the drawing going out.
// What the keys do and how the entry is drawn is portable.
//
// A terminal that a page gives a module has no line mode of its own: every
// key reaches the module as it is typed, and nothing is echoed. So where
// standard input and output are terminals and TERM names a terminal that
// takes escape sequences (the page sets it), the layer edits every line read,
// as the console would. A runtime on a host terminal passes no TERM unless
// told to; that terminal's own line mode edits there, as it does under
// TERM=dumb. Nothing interrupts the read (a module has no signals), and the
// terminal's size stays 80 x 25. Keys that come after Enter in the same read
// stay here, in order, for the next read of either kind; a flush of the
// input drops them too.

#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/editing/line_editing.h"
#include "platform/terminal/internal.h"

namespace console80::platform::wasm {
namespace {

using namespace terminal;

int edited_fd = -1;

// The page's terminal, which a module cannot ask.
constexpr int screen_rows = 25;

// What the terminal has is added after the keys still ahead; the read waits
// until there is something. False at the end of input.
bool ReadKeysAhead() {
    const KeysRoom room = RoomForKeys();
    if (room.size == 0) {
        return true;
    }
    const ssize_t got = ::read(edited_fd, room.bytes, room.size);
    if (got <= 0) {
        return false;
    }
    AddKeysAhead(static_cast<std::size_t>(got));
    return true;
}

// A wait within a key, to its deadline on the monotonic clock.
bool KeysWithin(const timespec& deadline) {
    pollfd readable{edited_fd, POLLIN, 0};
    return ::poll(&readable, 1, MillisecondsUntil(deadline)) > 0;
}

void GatherDrawing(const char* bytes, std::size_t count) { Gather(STDOUT_FILENO, bytes, count); }

// What the editor drew goes out in one write, and the layer knows where the
// cursor stands.
void SendDrawing() {
    ReleaseHeldLead(STDOUT_FILENO);
    SendGathered();
    TrackCursorAt(editing::CursorPosition());
}

void DrawChanges() {
    const OutputCall call;
    BeginTerminalOutput(STDOUT_FILENO);
    editing::Draw();
    SendDrawing();
}

void DrawLineBreak() {
    const OutputCall call;
    BeginTerminalOutput(STDOUT_FILENO);
    editing::DrawLineBreak();
    SendDrawing();
}

// The editor's next byte. Before it waits, the screen shows the entry as it
// stands, so keys that arrive together (a paste) are drawn once.
int NextEditedByte(HANDLE, int wait_ms) {
    const timespec deadline = DeadlineAfter(wait_ms < 0 ? 0 : static_cast<DWORD>(wait_ms));
    while (!HasKeysAhead()) {
        DrawChanges();
        if (wait_ms >= 0 && !KeysWithin(deadline)) {
            return -1;
        }
        if (!ReadKeysAhead()) {
            return -1;
        }
    }
    return TakeKeyAhead();
}

int StartOfEntryAt(editing::RowPosition position, int width) {
    return position.wrap_pending ? width : position.column;
}

// The terminal's editing characters are a POSIX terminal's defaults, which
// terminal emulators send: DEL for Backspace, Ctrl+U, Ctrl+W and Ctrl+D. An
// LF written goes to column 0, as a tty's output has it by default: the page's
// terminal does the same, so that a module sends what a POSIX program sends.
editing::Settings TerminalSettings() {
    editing::Settings settings;
    settings.utf8 = !TerminalIsEightBit();
    const TerminalCapabilities capabilities = CapabilitiesOfTerminal();
    settings.inserts_and_deletes = capabilities.inserts_and_deletes;
    settings.alternate_screen = capabilities.alternate_screen;
    return settings;
}

}  // namespace
}  // namespace console80::platform::wasm

namespace console80::platform::terminal {

bool EditsLines(int fd) {
    return IsTerminal(fd) && IsTerminal(STDOUT_FILENO) && std::getenv("TERM") != nullptr &&
           !TerminalIsDumb();
}

bool TakeEditedLine(int fd) {
    using namespace wasm;
    const editing::Settings settings = TerminalSettings();
    edited_fd = fd;
    const int width = TerminalColumns(STDOUT_FILENO);
    editing::Begin(settings, StartOfEntryAt(TrackedCursor(), width), width, GatherDrawing);
    editing::SetScreenRows(screen_rows);
    editing::ByteSource source{fd, NextEditedByte};
    const editing::Outcome outcome = editing::EditEntry(source);
    PutBackKey(source.held);
    if (outcome != editing::Outcome::kDone) {
        return false;
    }
    DrawLineBreak();
    editing::PresentEntry();
    return true;
}

}  // namespace console80::platform::terminal
