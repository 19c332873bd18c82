// Only the terminal's side of line editing lives here: when the layer edits a
// line itself, the mode and the reads around the editor of
// platform/editing/line_editing.h, the drawing going out, and what the
// signals during the read ask of it. What the keys do and how the entry is
// drawn is portable; the keys read ahead live in keys_ahead.cpp.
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
// A signal during the read gets the program's disposition as in a key read
// (terminal_mode.cpp); before an end or a stop the cursor goes below the
// entry (entry_leaving.cpp). When the process goes on, the entry is drawn
// again where the signal left it (entry_signals.cpp) before the next key is
// taken. From the background nothing is drawn.

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/editing/line_editing.h"
#include "platform/posix/borrowed_signals.h"
#include "platform/posix/internal.h"
#include "platform/shared/control_sequences.h"

namespace console80::platform::posix {
namespace {

// The terminal's side of the line being edited: its terminal and settings,
// the width its entry was last laid out at, and the count of output
// operations when it was last drawn (another count means a handler wrote
// since).
struct TerminalLine {
    int fd = -1;
    editing::Settings settings;
    int width = 80;
    unsigned long output_operations = 0;
};
TerminalLine line;

}  // namespace

int EntryWidth() { return line.width; }

void SetEntryWidth(int width) { line.width = width; }

bool LibraryWroteSinceDrawing() { return TerminalOutputCount() != line.output_operations; }

// What the editor drew goes out in one write, and the layer knows where the
// cursor stands, and how a signal's handler leaves the entry. Each drawing is
// one output call: what a signal's handler writes meanwhile goes out after
// it, whole.
void SendDrawing() {
    ReleaseHeldLead(STDOUT_FILENO);
    SendGathered();
    TrackCursorAt(editing::CursorPosition());
    line.output_operations = TerminalOutputCount();
    NoteEntryDrawn(editing::WhereDrawn());
}

int StartOfEntryAt(editing::RowPosition position, int width) {
    return position.wrap_pending ? width : position.column;
}

// What stands after the cursor is the rest of the entry that the text
// went over (or nothing): it is erased, and the entry drawn whole after the
// text. After a full row the erase starts on the next row, so as to keep the
// text's last character.
void DrawAnewAfterText(int start, int width) {
    if (start >= width) {
        Gather(STDOUT_FILENO, "\r\n\x1b[J", 5);
        editing::DrawAnew(0, width);
    } else {
        Gather(STDOUT_FILENO, "\x1b[J", 3);
        editing::DrawAnew(start, width);
    }
}

namespace {

void GatherDrawing(const char* bytes, std::size_t count) { Gather(STDOUT_FILENO, bytes, count); }

// Where the library wrote since the last drawing (a handler of any signal, at
// once or held until the drawing was out), the whole entry is drawn again
// after it.
void DrawAnewIfWritten() {
    if (LibraryWroteSinceDrawing()) {
        line.width = TerminalColumns(STDOUT_FILENO);
        DrawAnewAfterText(StartOfEntryAt(TrackedCursor(), line.width), line.width);
    }
}

// From the background nothing is drawn: the terminal belongs to another job.
void DrawChanges() {
    if (!InForeground()) {
        return;
    }
    const OutputCall call;
    BeginTerminalOutput(STDOUT_FILENO);
    DrawAnewIfWritten();
    editing::Draw();
    SendDrawing();
}

// A handler may have written after the last look for keys: the line break
// follows the entry drawn again.
void DrawLineBreak() {
    const OutputCall call;
    BeginTerminalOutput(STDOUT_FILENO);
    DrawAnewIfWritten();
    editing::DrawLineBreak();
    SendDrawing();
    NoteNoEntry();
}

// The editor's next byte. Before it waits, the screen shows the entry as it
// stands, so a paste is drawn once, not key by key. The wait for the next key
// is a read of the terminal; the waits within a key have their deadline. A
// signal that comes just before the read is seen when it ends. After a
// continue, where the library's output left the cursor is no guide to where
// a handler's text ended: the signals are met first, and the terminal says.
int NextEditedByte(HANDLE, int wait_ms) {
    const timespec deadline =
        DeadlineAfter(wait_ms < 0 ? 0 : static_cast<DWORD>(KeyWaitLeft(wait_ms)));
    while (!HasKeysAhead()) {
        // Signals first: what they ask for is judged from the screen as the
        // last drawing left it.
        if (AnySignalSeen()) {
            MeetSignals();
            continue;
        }
        DrawChanges();
        if (AnySignalSeen()) {
            continue;
        }
        Read read = Read::kKeys;
        if (wait_ms < 0) {
            read = ReadMoreKeys();
        } else {
            const Waited waited = WaitForKeys(deadline);
            if (waited == Waited::kTimedOut) {
                return -1;
            }
            read = waited == Waited::kSignalled ? Read::kInterrupted : ReadMoreKeys();
        }
        if (read == Read::kEnded) {
            return -1;
        }
    }
    // A handler that ran during a read the system restarted (SA_RESTART) is
    // seen only now: before the key is taken, the entry is drawn after what
    // it wrote.
    if (LibraryWroteSinceDrawing()) {
        DrawChanges();
    }
    // Within a key, a byte that came later than the wait allows is the next
    // key's, though the editor found it ahead (it came while the terminal was
    // asked where its cursor is).
    if (wait_ms >= 0 && !NextKeyCameWithin(wait_ms)) {
        return -1;
    }
    return TakeKeyAhead();
}

editing::Settings SettingsOf(const termios& mode) {
    editing::Settings found;
    const auto character = [&](int index) {
        const cc_t value = mode.c_cc[index];
        return value == _POSIX_VDISABLE ? static_cast<unsigned char>(0)
                                        : static_cast<unsigned char>(value);
    };
    found.erase = character(VERASE);
    found.kill = character(VKILL);
    found.word_erase = character(VWERASE);
    found.end_of_file = character(VEOF);
    found.utf8 = !TerminalIsEightBit();
    found.st_keys = TerminalIsSt();
    const TerminalCapabilities capabilities = CapabilitiesOfTerminal();
    found.inserts_and_deletes = capabilities.inserts_and_deletes;
    found.alternate_screen = capabilities.alternate_screen;
    found.newline_returns = (mode.c_oflag & OPOST) != 0 && (mode.c_oflag & ONLCR) != 0;
    return found;
}

bool SameTerminal(int input, int output) {
    struct stat in {};
    struct stat out {};
    return TerminalStatus(input, &in) == 0 && TerminalStatus(output, &out) == 0 &&
           S_ISCHR(in.st_mode) && S_ISCHR(out.st_mode) && in.st_rdev == out.st_rdev;
}

}  // namespace
}  // namespace console80::platform::posix

namespace console80::platform::terminal {

bool EditsLines(int fd) {
    termios mode{};
    return IsTerminal(STDOUT_FILENO) && !TerminalIsDumb() &&
           posix::SameTerminal(fd, STDOUT_FILENO) && posix::TerminalModeOf(fd, &mode) == 0 &&
           (mode.c_lflag & ICANON) != 0 && (mode.c_lflag & ECHO) != 0;
}

bool TakeEditedLine(int fd) {
    using namespace posix;
    termios found{};
    TerminalModeOf(fd, &found);
    line.settings = SettingsOf(found);
    line.fd = fd;
    line.width = TerminalColumns(STDOUT_FILENO);
    EnterLineEditingMode(fd);
    ForgetSignals();
    BeginKeysAhead(fd, line.settings.end_of_file == 0 ? 0x04 : line.settings.end_of_file);
    line.output_operations = TerminalOutputCount();
    editing::Begin(line.settings, StartOfEntryAt(TrackedCursor(), line.width), line.width,
                   GatherDrawing);
    editing::SetScreenRows(TerminalRows(STDOUT_FILENO));
    editing::ByteSource source{fd, NextEditedByte};
    const editing::Outcome outcome = editing::EditEntry(source);
    PutBackKey(source.held);
    if (outcome == editing::Outcome::kDone) {
        DrawLineBreak();
    }
    NoteNoEntry();
    ApplyTerminalMode(fd, line_mode);
    if (outcome != editing::Outcome::kDone) {
        return false;
    }
    editing::PresentEntry();
    return true;
}

}  // namespace console80::platform::terminal
