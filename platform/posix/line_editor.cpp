// Only the terminal's side of line editing lives here: when the layer edits a
// line itself, the mode and the reads around the editor of
// platform/editing/line_editing.h, the drawing going out, and the keys read
// ahead of the edited line. What the keys do and how the entry is drawn is
// portable.
//
// A terminal's canonical mode knows Backspace, Ctrl+U and Ctrl+W only: an
// arrow or Delete would put its escape sequence into the line. So where the
// console would edit, on a terminal (standard input a terminal, standard
// output the same one, TERM not "dumb", its mode as found canonical with
// echo), a line read takes keys in the mode of processed input alone: no
// canonical mode and no echo, the signal keys still on. The found mode comes
// back with TCSANOW, so nothing typed is lost.
//
// Keys typed before the read began are edited like the others: the terminal
// has echoed them where the cursor stood then, and the entry shows them again
// at the prompt. A line the terminal ended with Ctrl+D before the read began
// is held in the terminal's buffer behind a NUL, which is taken as Ctrl+D.
// Keys that come after Enter in the same read stay here, in order, for the
// next read of either kind; a flush of the input drops them too.
//
// A signal during the read meets the program's disposition as in a key read
// (terminal_mode.cpp). When the process goes on, the entry is drawn again
// where the cursor then stands: at the start of the row after a stop (the
// shell has ended its line), after what a handler wrote if it wrote; a resize
// draws it again at the new width.

#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/delivery.h"
#include "platform/editing/line_editing.h"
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

// The read being edited.
struct EditedRead {
    int fd = -1;
    int width = 80;
    std::size_t typed_before = 0;  // bytes the terminal held when the read began
    unsigned long output_operations = 0;
};
EditedRead edited;

// ------------------------------------------------------------- Waiting

timespec TimeLeft(const timespec& deadline) {
    const int left_ms = MillisecondsUntil(deadline);
    return {left_ms / 1000, static_cast<long>(left_ms % 1000) * 1000000L};
}

enum class Waited { kReadable, kTimedOut, kSignalled };

// A wait within a key, to a deadline on the monotonic clock, so that no
// signal lengthens it. The borrowed signals are let through only inside the
// wait, so that one that comes just before it is not left unseen.
Waited WaitForKeys(int fd, const timespec& deadline) {
    const sigset_t borrowed = BorrowedSignalSet();
    sigset_t outside;
    sigprocmask(SIG_BLOCK, &borrowed, &outside);
    if (AnySignalSeen()) {
        sigprocmask(SIG_SETMASK, &outside, nullptr);
        return Waited::kSignalled;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    const timespec left = TimeLeft(deadline);
    const int result = ::pselect(fd + 1, &readable, nullptr, nullptr, &left, &outside);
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

// ------------------------------------------------------------- Keys

bool HasKeysAhead() { return ahead.start < ahead.end; }

// NUL, in what the terminal held when the read began, is where Ctrl+D ended a
// line in canonical mode; typed now, NUL is a key of no use.
void MarkEndsOfFile(unsigned char* bytes, std::size_t count, unsigned char end_of_file) {
    for (std::size_t i = 0; i < count && edited.typed_before > 0; ++i, --edited.typed_before) {
        if (bytes[i] == 0) {
            bytes[i] = end_of_file;
        }
    }
}

editing::Settings settings;

unsigned char EndOfFileKey() { return settings.end_of_file == 0 ? 0x04 : settings.end_of_file; }

enum class Read { kKeys, kInterrupted, kEnded };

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
    const ssize_t got = ::read(edited.fd, ahead.bytes + kept, sizeof ahead.bytes - kept);
    if (got < 0 && errno == EINTR) {
        return Read::kInterrupted;
    }
    if (got <= 0) {
        return Read::kEnded;
    }
    MarkEndsOfFile(ahead.bytes + kept, static_cast<std::size_t>(got), EndOfFileKey());
    ahead.end += static_cast<std::size_t>(got);
    return Read::kKeys;
}

// A cursor position report, ESC [ row ; column R, among the keys ahead: taken
// out, and its column (from 1) given; 0 when there is none yet.
int TakeCursorReport() {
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
            return static_cast<int>(numbers[1]);
        }
    }
    return 0;
}

// How long a terminal may take to say where its cursor is; one that never
// answers costs this once per handler that ran.
constexpr int cursor_report_wait_ms = 250;

// Where the terminal's cursor stands, asked of the terminal itself (column
// from 0), or -1 when it does not say. Keys typed meanwhile stay ahead.
int AskCursorColumn() {
    Emit(STDOUT_FILENO, "\x1b[6n", 4);
    SendGathered();
    const timespec deadline = DeadlineAfter(cursor_report_wait_ms);
    for (;;) {
        const int column = TakeCursorReport();
        if (column > 0) {
            return column - 1;
        }
        const Waited waited = WaitForKeys(edited.fd, deadline);
        if (waited == Waited::kTimedOut || (waited == Waited::kReadable && ReadMoreKeys() == Read::kEnded)) {
            return -1;
        }
        if (waited == Waited::kSignalled) {
            TakeSignalsSeen();
        }
    }
}

// ------------------------------------------------------------- Drawing

void EmitDrawing(const char* bytes, std::size_t count) { Emit(STDOUT_FILENO, bytes, count); }

// What the editor drew goes out in one write, and the layer knows where the
// cursor stands. Each drawing is one output call: what a signal's handler
// writes meanwhile goes out after it, whole.
void SendDrawing() {
    ReleaseHeldLead(STDOUT_FILENO);
    SendGathered();
    TrackCursorAt(editing::CursorPosition());
    edited.output_operations = TerminalOutputCount();
}

int StartOfEntryAt(editing::RowPosition position, int width) {
    return position.wrap_pending ? width : position.column;
}

// Where the library wrote since the last drawing (a handler of any signal, at
// once or held until the drawing was out), the entry is drawn again after it.
void DrawChanges() {
    const OutputCall call;
    BeginTerminalOutput(STDOUT_FILENO);
    if (TerminalOutputCount() != edited.output_operations) {
        edited.width = TerminalColumns(STDOUT_FILENO);
        editing::DrawAnew(StartOfEntryAt(TrackedCursor(), edited.width), edited.width);
    } else {
        editing::Draw();
    }
    SendDrawing();
}

void DrawLineBreak() {
    const OutputCall call;
    BeginTerminalOutput(STDOUT_FILENO);
    editing::DrawLineBreak();
    SendDrawing();
}

// A handler may have written, with the library or on its own: the terminal
// says where its cursor went. One that does not say is taken to stand where
// the library's own output left it.
void AfterHandler(int width) {
    const editing::RowPosition drawn = editing::CursorPosition();
    int column = AskCursorColumn();
    if (column < 0) {
        if (TerminalOutputCount() == edited.output_operations) {
            return;
        }
        const editing::RowPosition tracked = TrackedCursor();
        column = tracked.wrap_pending ? width : tracked.column;
    }
    if (column != drawn.column || width != edited.width) {
        edited.width = width;
        editing::DrawAnew(column, width);
    }
}

// After a stop the shell has ended its line; CR makes sure of the column.
void AfterSignals() {
    const OutputCall call;
    const SignalsSeen seen = TakeSignalsSeen();
    BeginTerminalOutput(STDOUT_FILENO);
    const int width = TerminalColumns(STDOUT_FILENO);
    if (seen.continued) {
        Emit(STDOUT_FILENO, "\r", 1);
        edited.width = width;
        editing::DrawAnew(0, width);
    } else if (seen.resumed) {
        AfterHandler(width);
    } else if (seen.resized && width != edited.width) {
        edited.width = width;
        editing::Resize(width);
    }
    SendDrawing();
}

// The editor's next byte. Before it waits, the screen shows the entry as it
// stands, so a paste is drawn once, not key by key. The wait for the next key
// is a read of the terminal; the waits within a key have their deadline. A
// signal that comes just before the read is seen when it ends.
int NextEditedByte(HANDLE, int wait_ms) {
    const timespec deadline = DeadlineAfter(wait_ms < 0 ? 0 : static_cast<DWORD>(wait_ms));
    while (!HasKeysAhead()) {
        DrawChanges();
        if (AnySignalSeen()) {
            AfterSignals();
            continue;
        }
        Read read = Read::kKeys;
        if (wait_ms < 0) {
            read = ReadMoreKeys();
        } else {
            const Waited waited = WaitForKeys(edited.fd, deadline);
            if (waited == Waited::kTimedOut) {
                return -1;
            }
            read = waited == Waited::kSignalled ? Read::kInterrupted : ReadMoreKeys();
        }
        if (read == Read::kEnded) {
            return -1;
        }
    }
    return ahead.bytes[ahead.start++];
}

void PutBack(int byte) {
    if (byte < 0) {
        return;
    }
    if (ahead.start == 0) {
        // Only a byte just taken comes back, so there is room before it.
        return;
    }
    ahead.bytes[--ahead.start] = static_cast<unsigned char>(byte);
}

editing::Settings SettingsOf(const termios& mode) {
    editing::Settings found;
    const auto character = [&](int index) {
        const cc_t value = mode.c_cc[index];
        return value == _POSIX_VDISABLE ? static_cast<unsigned char>(0) : static_cast<unsigned char>(value);
    };
    found.erase = character(VERASE);
    found.kill = character(VKILL);
    found.word_erase = character(VWERASE);
    found.end_of_file = character(VEOF);
    found.utf8 = !TerminalIsEightBit();
    found.newline_returns = (mode.c_oflag & OPOST) != 0 && (mode.c_oflag & ONLCR) != 0;
    return found;
}

std::size_t BytesWaitingIn(int fd) {
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 && count > 0 ? static_cast<std::size_t>(count) : 0;
}

bool SameTerminal(int input, int output) {
    struct stat in {};
    struct stat out {};
    return ::fstat(input, &in) == 0 && ::fstat(output, &out) == 0 && S_ISCHR(in.st_mode) &&
           S_ISCHR(out.st_mode) && in.st_rdev == out.st_rdev;
}

}  // namespace

bool EditsLines(int fd) {
    termios mode{};
    return IsTerminal(STDOUT_FILENO) && !TerminalIsDumb() && SameTerminal(fd, STDOUT_FILENO) &&
           ::tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ICANON) != 0 && (mode.c_lflag & ECHO) != 0;
}

bool TakeEditedLine(int fd) {
    termios found{};
    ::tcgetattr(fd, &found);
    settings = SettingsOf(found);
    edited.fd = fd;
    edited.width = TerminalColumns(STDOUT_FILENO);
    EnterLineEditingMode(fd);
    TakeSignalsSeen();
    edited.typed_before = BytesWaitingIn(fd);
    edited.output_operations = TerminalOutputCount();
    editing::Begin(settings, StartOfEntryAt(TrackedCursor(), edited.width), edited.width,
                   EmitDrawing);

    editing::ByteSource source{fd, NextEditedByte};
    editing::Outcome outcome = editing::Outcome::kGoesOn;
    while (outcome == editing::Outcome::kGoesOn) {
        outcome = editing::Apply(editing::ReadKeyPress(source, settings));
    }
    PutBack(source.held);
    if (outcome == editing::Outcome::kDone) {
        DrawLineBreak();
    }
    ApplyTerminalMode(fd, line_mode);
    if (outcome != editing::Outcome::kDone) {
        return false;
    }
    std::size_t length = 0;
    const char* line = editing::EntryBytes(&length);
    // The pending rest holds a line of line_limit characters and its CR LF.
    static_assert(editing::entry_limit <= delivery::line_limit);
    delivery::PresentLine(line, length);
    return true;
}

int TakeKeyAhead() { return HasKeysAhead() ? ahead.bytes[ahead.start++] : -1; }

void DropKeysAhead() { ahead.start = ahead.end = 0; }

}  // namespace console80::platform::posix
