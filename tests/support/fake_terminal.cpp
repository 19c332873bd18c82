// The terminal of fake_terminal.h, and the layer's entry points that the POSIX
// editor's files call outside themselves: the system's calls of
// terminal_calls.cpp, the output, the cursor tracking, the mode and the
// signals' state, the deadlines on the fake clock and the line presented.
#include "tests/support/fake_terminal.h"

#include <sys/stat.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/posix/borrowed_signals.h"
#include "platform/posix/internal.h"
#include "platform/shared/characters.h"
#include "platform/shared/delivery.h"

namespace fake_terminal {
namespace {

namespace posix = console80::platform::posix;

// Deliver raises these flags, AnySignalSeen peeks at them and TakeSignalsSeen copies and clears
// them. kHandlerWrote and kInterrupted raise none: the editor meets them only as an ended wait or
// as a changed TerminalOutputCount.
struct Seen {
    bool resized = false;
    bool handled = false;
    bool continued = false;
    bool stopped = false;
};
Seen seen;
std::string gathered;
// Where the layer believes the cursor stands, kept apart from the screen's real position.
// ProgramWrites copies the real one here; WriteTerminal and SendGathered do not, so after its own
// drawing the editor has to call TrackCursorAt.
console80::editing::RowPosition tracked;

// Drops any part below a millisecond. Deadlines made by DeadlineAfter hold whole milliseconds, so
// they come back exactly.
long Millis(const timespec& t) { return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000; }

void Put(const std::string& bytes) {
    Screen& s = The().screen;
    if (s.pending || s.column >= s.width) {
        s.column = 0;
        ++s.row;
        s.pending = false;
    }
    // A space shows as a blank.
    s.Row(s.row)[static_cast<std::size_t>(s.column)].text = bytes == " " ? std::string() : bytes;
    // The last column wraps late: at width 80 a character put in column 79 leaves the cursor on 79
    // with the wrap pending, and only the next character moves to column 0 of the next row.
    if (s.column + 1 >= s.width) {
        s.pending = true;
    } else {
        ++s.column;
    }
}

// Blanks the cells from `from` up to but not including `to`. Both ends are clamped to the row, so
// an ESC [ n X that reaches past the right edge stops there and does not go on in the next row.
void Erase(long row, int from, int to) {
    std::vector<Cell>& cells = The().screen.Row(row);
    for (int c = std::max(from, 0); c < to && c < static_cast<int>(cells.size()); ++c) {
        cells[static_cast<std::size_t>(c)].text.clear();
    }
}

// ESC [ n @ and ESC [ n P: the rest of the row pushed right past its end, or
// pulled left with blanks after it.
void Shift(long row, int from, long count) {
    std::vector<Cell>& cells = The().screen.Row(row);
    const long width = static_cast<long>(cells.size());
    if (count > 0) {
        // Goes from right to left so that each cell is read before it is overwritten. "abcde" with
        // from 1 and count 2 becomes "a", two blanks, "bc"; the "de" pushed past the end is lost.
        for (long c = width - 1; c >= from; --c)
            cells[static_cast<std::size_t>(c)] =
                c - count >= from ? cells[static_cast<std::size_t>(c - count)] : Cell{};
    } else {
        // Here count is negative, so c - count lies to the right, and going from left to right
        // reads each cell before it is overwritten. "abcde" with from 1 and count -2 becomes "ade"
        // and two blanks.
        for (long c = from; c < width; ++c)
            cells[static_cast<std::size_t>(c)] =
                c - count < width ? cells[static_cast<std::size_t>(c - count)] : Cell{};
    }
}

void Answer() {
    Terminal& t = The();
    if (!t.answers) return;
    // The report counts from 1: row 0, column 4 is answered with ESC [ 1 ; 5 R. With a wrap
    // pending it names the last column, so the answer alone does not tell the two states apart.
    const std::string report = "\x1b[" + std::to_string(t.screen.row + 1) + ";" +
                               std::to_string(t.screen.column + 1) + "R";
    for (const char c : report)
        t.answer_bytes.push_back({t.now + t.answer_delay, static_cast<unsigned char>(c)});
}

// A question about the terminal itself, ESC [ > c: answered as a terminal
// that keeps its rows (xterm) answers it.
std::size_t Identity(const std::string& bytes, std::size_t i) {
    if (i + 3 >= bytes.size() || bytes[i + 3] != 'c') Fail("a question the terminal does not know");
    Terminal& t = The();
    if (t.answers) {
        for (const char c : std::string("\x1b[>41;379;0c"))
            t.answer_bytes.push_back({t.now + t.answer_delay, static_cast<unsigned char>(c)});
    }
    return i + 4;
}

// Takes the index of the ESC and returns the index after the final byte. At most one number is
// read, so a second parameter fails at its semicolon.
std::size_t Sequence(const std::string& bytes, std::size_t i) {
    Screen& s = The().screen;
    if (i + 2 < bytes.size() && bytes[i + 2] == '>') return Identity(bytes, i);
    std::size_t end = i + 2;
    long n = 0;
    bool has = false;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') {
        n = n * 10 + (bytes[end] - '0');
        has = true;
        ++end;
    }
    if (end >= bytes.size()) Fail("a sequence cut short");
    // A missing number counts as 1, so ESC [ C moves one column.
    if (!has) n = 1;
    const char final = bytes[end];
    switch (final) {
        case 'A': s.row = std::max(0L, s.row - n); break;
        // There is no bottom row to stop at; Screen::Row makes the row once something is written
        // or erased there.
        case 'B': s.row += n; break;
        case 'C': s.column = static_cast<int>(std::min<long>(s.column + n, s.width - 1)); break;
        case 'D': s.column = static_cast<int>(std::max<long>(s.column - n, 0)); break;
        case 'G': s.column = static_cast<int>(std::min<long>(n - 1, s.width - 1)); break;
        case 'K': Erase(s.row, s.column, s.width); break;
        case 'X': Erase(s.row, s.column, s.column + static_cast<int>(n)); break;
        case 'J':
            Erase(s.row, s.column, s.width);
            // Rows not made yet need no erasing, as Screen::Row makes them blank.
            for (long r = s.row + 1; r < static_cast<long>(s.rows.size()); ++r)
                Erase(r, 0, s.width);
            break;
        case '@':
        case 'P':
            if (s.pending) Fail("an insert or delete with a wrap pending");
            Shift(s.row, s.column, final == '@' ? n : -n);
            break;
        case 'n':
            if (n != 6) Fail("a question the terminal does not know");
            Answer();
            break;
        default: Fail(std::string("a sequence the editor does not send: ") + final);
    }
    // Moving the cursor cancels a pending wrap, while erasing and asking keep it: after ESC [ K at
    // the end of a full row, the next character still goes to the row below.
    if (final != 'K' && final != 'X' && final != 'J' && final != 'n' && final != '@' &&
        final != 'P')
        s.pending = false;
    return end + 1;
}

// Where the library's own output leaves the cursor, as the layer tracks it.
void TrackScreenCursor() {
    const Screen& s = The().screen;
    tracked.column = s.pending ? s.width - 1 : s.column;
    tracked.wrap_pending = s.pending;
}

// Text written while an OutputCall is alive is only collected; the destructor of the outermost one
// shows it all at once and calls on_handler_text a single time.
void HandlerWrites(const std::string& text) {
    Terminal& t = The();
    if (t.output_call_depth > 0) {
        t.held += text;
        return;
    }
    ProgramWrites(text);
    if (t.on_handler_text) t.on_handler_text();
}

// False only for a kHandlerWrote that restarts. ReadTerminal then goes on reading, as read does
// under SA_RESTART; WaitTerminal ignores this result and ends with EINTR regardless, as poll and
// select do.
bool Interrupts(const SignalAt& signal) {
    return signal.signal != Signal::kHandlerWrote || !signal.restarts;
}

// What the signal does while the process waits; whether the wait ends.
bool Deliver(const SignalAt& signal) {
    Terminal& t = The();
    if (std::getenv("TERMINAL_EDITOR_TRACE") != nullptr) {
        std::fprintf(stderr, "at %ld ms: signal %d (width %d, cursor %ld,%d%s)\n", t.now,
                     static_cast<int>(signal.signal), signal.width, t.screen.row, t.screen.column,
                     t.screen.pending ? " pending" : "");
    }
    switch (signal.signal) {
        case Signal::kResize: {
            Screen& s = t.screen;
            if (s.width == signal.width) break;  // no change, no signal
            // Rows are cut or padded with blanks, not reflowed, and text cut off does not return
            // when the width grows again. The column is pulled inside the new width because Put
            // uses it as an index into the row.
            s.width = signal.width;
            for (std::vector<Cell>& cells : s.rows) cells.resize(static_cast<std::size_t>(s.width));
            if (s.column >= s.width) s.column = s.width - 1;
            s.pending = false;
            seen.resized = true;
            break;
        }
        case Signal::kStop:
            // The order matters: the entry is left first, so that the shell's lines land where the
            // cursor was put. They go through Show, not ProgramWrites, so neither the tracked
            // cursor nor the output count learns of them.
            posix::LeaveEditedEntry();
            if (t.on_left) t.on_left();
            Show("^Z\r\n[1]+  Stopped\r\n$ fg\r\n");
            seen.stopped = true;
            seen.continued = true;
            break;
        case Signal::kContinue: seen.continued = true; break;
        case Signal::kHandlerWrote: HandlerWrites("[U]"); break;
        case Signal::kBorrowedSilent: seen.handled = true; break;
        case Signal::kBorrowedWrote:
            seen.handled = true;
            HandlerWrites("[B]");
            break;
        case Signal::kInterrupted: break;
    }
    if (t.on_signal) t.on_signal(signal.signal);
    return Interrupts(signal);
}

// Stands for "nothing more to come": it loses against any real moment in std::min, so a minimum
// equal to it means that keys, answers and signals have all run out.
constexpr long kNever = LONG_MAX;

// Typed keys and the terminal's answers are two queues, and the earlier head counts. Only the
// heads are looked at, so each queue has to be in order of time.
long NextKeyAt() {
    const Terminal& t = The();
    long at = t.next_key < t.keys.size() ? t.keys[t.next_key].at : kNever;
    if (!t.answer_bytes.empty()) at = std::min(at, t.answer_bytes.front().at);
    return at;
}

long NextSignalAt() {
    const Terminal& t = The();
    return t.next_signal < t.signals.size() ? t.signals[t.next_signal].at : kNever;
}

bool KeysArrived() { return NextKeyAt() <= The().now; }

// A signal due now is delivered before keys that came with it or after it.
bool SignalDue() { return NextSignalAt() <= The().now && NextSignalAt() <= NextKeyAt(); }

// Counts without taking anything. The scan of the keys stops at the first one still to come, which
// again relies on their order.
std::size_t ArrivedCount() {
    const Terminal& t = The();
    std::size_t count = 0;
    for (std::size_t i = t.next_key; i < t.keys.size() && t.keys[i].at <= t.now; ++i) ++count;
    for (const Arrival& a : t.answer_bytes) count += a.at <= t.now ? 1 : 0;
    return count;
}

}  // namespace

// Makes all rows down to r at the present width. The reference lasts only until a later call adds
// rows, since that may move them.
std::vector<Cell>& Screen::Row(long r) {
    while (static_cast<long>(rows.size()) <= r) rows.emplace_back(static_cast<std::size_t>(width));
    return rows[static_cast<std::size_t>(r)];
}

Terminal& The() {
    static Terminal terminal;
    return terminal;
}

// Does not return. Callers count on that, as when Sequence goes on to read bytes[end] after its
// check for a sequence cut short.
void Fail(const std::string& what) {
    std::fprintf(stderr, "terminal editor: %s\n", what.c_str());
    std::abort();
}

// Assigns into the one Terminal, so references to it stay valid, but keys, signals and hooks are
// wiped: a test sets them after this call. The state kept outside Terminal has to be cleared here
// too, or it would leak into the next test.
void Reset(int width) {
    Terminal& t = The();
    t = Terminal{};
    t.screen.width = width;
    t.mode = console80::platform::line_mode;
    seen = Seen{};
    gathered.clear();
    tracked = {};
}

void Show(const std::string& bytes) {
    Screen& s = The().screen;
    static const bool tracing = std::getenv("TERMINAL_EDITOR_TRACE") != nullptr;
    if (tracing) {
        std::string shown;
        for (const char c : bytes) {
            shown += c >= 0x20 && c < 0x7F ? std::string(1, c)
                                           : "\\x" + std::to_string(static_cast<unsigned char>(c));
        }
        std::fprintf(stderr, "at %ld ms: %s\n", The().now, shown.c_str());
    }
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1B) {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '[') Fail("ESC without [");
            i = Sequence(bytes, i);
            continue;
        }
        if (byte == '\r') {
            s.column = 0;
            s.pending = false;
        } else if (byte == '\n') {
            s.column = 0;  // the tty's output processing adds the CR
            ++s.row;
            s.pending = false;
        } else if (byte == '\b') {
            // At width 80 with a wrap pending on column 79 this goes to column 78. At column 0 a
            // backspace stays put and does not climb to the row above.
            if (s.pending) {
                s.pending = false;  // as xterm: from the last column, which it stands on
                --s.column;
            } else if (s.column > 0) {
                --s.column;
            }
        } else if (byte < 0x20 || byte == 0x7F) {
            Fail("a control byte in the output: " + std::to_string(byte));
        } else {
            // Joins a UTF-8 lead byte with its continuation bytes (10xxxxxx), so that C3 A9 fills
            // one cell and not two. Every code point takes exactly one cell.
            std::size_t length = 1;
            while (i + length < bytes.size() &&
                   (static_cast<unsigned char>(bytes[i + length]) & 0xC0) == 0x80)
                ++length;
            Put(bytes.substr(i, length));
            i += length;
            continue;
        }
        ++i;
    }
}

// Unlike a bare Show, this also raises the count that TerminalOutputCount returns and brings the
// tracked cursor in line with the screen.
void ProgramWrites(const std::string& text) {
    Show(text);
    ++The().output_operations;
    TrackScreenCursor();
}

}  // namespace fake_terminal

// ------------------------------------------------- The layer's entry points

namespace console80::platform {
namespace delivery {
void PresentLine(const char* characters, std::size_t length) {
    fake_terminal::The().lines.emplace_back(characters, length);
}
}  // namespace delivery

namespace posix {

using fake_terminal::Fail;
using fake_terminal::The;

// Stands in for read: returns the bytes taken, -1 with EINTR after a signal, or 0 as the end of
// input once nothing is left to come. It does not sleep but moves the clock to the next event.
long ReadTerminal(int, void* bytes, std::size_t count) {
    fake_terminal::Terminal& t = The();
    // A read right after WaitTerminal returned 1 cannot block, so the hook is not told. The flag
    // serves one read only.
    const bool blocking = !t.waited_readable;
    t.waited_readable = false;
    if (blocking && !HasKeysAhead() && t.on_blocking_read) t.on_blocking_read();
    for (;;) {
        if (fake_terminal::SignalDue()) {
            // The signal is counted as used before it is delivered, so a hook that reads or waits
            // again does not get it twice.
            const fake_terminal::SignalAt signal = t.signals[t.next_signal++];
            if (fake_terminal::Deliver(signal)) {
                errno = EINTR;
                return -1;
            }
            continue;
        }
        if (fake_terminal::KeysArrived()) {
            auto* out = static_cast<unsigned char*>(bytes);
            std::size_t got = 0;
            // Typed keys go out before the terminal's answers, even where an answer arrived first.
            // Only bytes due by now are taken, so a read may return fewer than count.
            while (got < count && t.next_key < t.keys.size() && t.keys[t.next_key].at <= t.now) {
                out[got++] = t.keys[t.next_key++].byte;
            }
            while (got < count && !t.answer_bytes.empty() && t.answer_bytes.front().at <= t.now) {
                out[got++] = t.answer_bytes.front().byte;
                t.answer_bytes.erase(t.answer_bytes.begin());
            }
            return static_cast<long>(got);
        }
        const long next = std::min(fake_terminal::NextKeyAt(), fake_terminal::NextSignalAt());
        if (next == fake_terminal::kNever) return 0;
        // The next event is later than now, since anything due was handled above; the clock never
        // runs backwards.
        t.now = next;
    }
}

// Always takes all the bytes, so a short write does not occur here. The tracked cursor is left as
// it was.
long WriteTerminal(int fd, const void* bytes, std::size_t count) {
    if (fd != 1) Fail("a write to another descriptor than standard output");
    ++The().leaving_writes;
    fake_terminal::Show(std::string(static_cast<const char*>(bytes), count));
    return static_cast<long>(count);
}

int WaitTerminal(int, const timespec& left, const sigset_t&) {
    fake_terminal::Terminal& t = The();
    const long end = t.now + fake_terminal::Millis(left);
    if (fake_terminal::Millis(left) > 250)
        Fail("a wait of " + std::to_string(fake_terminal::Millis(left)) + " ms");
    // Checks against the latest deadline ever handed out by DeadlineAfter. With one of 50 ms taken
    // at 100, a wait of 30 ms at 120 passes and one of 31 ms aborts.
    if (end > t.latest_deadline) Fail("a wait past its deadline");
    for (;;) {
        if (fake_terminal::SignalDue()) {
            fake_terminal::Deliver(t.signals[t.next_signal++]);
            errno = EINTR;
            return -1;
        }
        if (fake_terminal::KeysArrived()) {
            t.waited_readable = true;
            return 1;
        }
        const long next = std::min(fake_terminal::NextKeyAt(), fake_terminal::NextSignalAt());
        if (next == fake_terminal::kNever) {
            t.waited_readable = true;  // the end of input is read
            return 1;
        }
        // An event exactly at the end still counts: the clock moves to it and the next round
        // handles it. Only a later one makes this a timeout, with the clock left at the end.
        if (next > end) {
            t.now = end;
            return 0;
        }
        t.now = next;
    }
}

int TerminalBytesWaiting(int, int* count) {
    *count = static_cast<int>(fake_terminal::ArrivedCount());
    return 0;
}

bool OwnGroupInForeground(int) { return true; }

int TerminalStatus(int, struct stat* status) {
    *status = {};
    status->st_mode = S_IFCHR;
    status->st_rdev = 1;
    return 0;
}

// The answer is fixed and does not follow The().mode: even after EnterLineEditingMode it describes
// a terminal in canonical mode with echo.
int TerminalModeOf(int, termios* mode) {
    *mode = {};
    mode->c_lflag = ICANON | ECHO | ISIG;
    mode->c_oflag = OPOST | ONLCR;
    mode->c_cc[VERASE] = 0x7F;
    mode->c_cc[VKILL] = 0x15;
    mode->c_cc[VWERASE] = 0x17;
    mode->c_cc[VEOF] = 0x04;
    return 0;
}

}  // namespace posix

namespace terminal {

using fake_terminal::Fail;
using fake_terminal::The;

// interrupts_ is set before the depth is raised, so it is true only if another output call was
// already in progress.
OutputCall::OutputCall() : interrupts_(The().output_call_depth > 0), saved_errno_(errno) {
    ++The().output_call_depth;
}

OutputCall::~OutputCall() {
    fake_terminal::Terminal& t = The();
    if (--t.output_call_depth == 0 && !t.held.empty()) {
        // The text is copied and cleared first, so that a call made from the hook does not write
        // it again. errno is put back last, as showing the text may change it.
        const std::string held = t.held;
        t.held.clear();
        fake_terminal::ProgramWrites(held);
        if (t.on_handler_text) t.on_handler_text();
    }
    errno = saved_errno_;
}

void Gather(int fd, const char* bytes, std::size_t count) {
    if (fd != 1) Fail("the drawing to another descriptor than standard output");
    fake_terminal::gathered.append(bytes, count);
}

// Everything gathered reaches the screen in one Show. The output count does not change, so drawing
// is not taken for the program's output.
void SendGathered() {
    const std::string bytes = fake_terminal::gathered;
    fake_terminal::gathered.clear();
    fake_terminal::Show(bytes);
}

bool ReleaseHeldLead(int) { return false; }
bool IsTerminal(HANDLE) { return true; }
bool TerminalIsDumb() { return false; }
bool TerminalIsEightBit() { return false; }
bool TerminalIsSt() { return false; }
// A terminal that keeps its rows at a lower screen, as most do.
bool TerminalCutsRowsBelow() { return false; }
// An xterm's: the drawing may shift a row's cells.
TerminalCapabilities CapabilitiesOfTerminal() { return {true, true}; }
// A screen that grows below as it is written, which never scrolls.
int TerminalRows(int) { return 0; }
void BeginTerminalOutput(int) {}
unsigned long TerminalOutputCount() { return The().output_operations; }
int TerminalColumns(int) { return The().screen.width; }
editing::RowPosition TrackedCursor() { return fake_terminal::tracked; }
// Changes only the belief, not the screen. A wrong position shows up later, as text in the wrong
// cells.
void TrackCursorAt(editing::RowPosition position) { fake_terminal::tracked = position; }

}  // namespace terminal

namespace posix {

// Replaces the whole mode and does not add to it. The flag stays set until Reset, even after
// ApplyTerminalMode.
void EnterLineEditingMode(int) {
    The().entered_editing_mode = true;
    The().mode = ENABLE_PROCESSED_INPUT;
}
}  // namespace posix

namespace terminal {

using fake_terminal::Fail;
using fake_terminal::The;

void ApplyTerminalMode(int, DWORD mode) { The().mode = mode; }

}  // namespace terminal

namespace posix {

// Empty, because signals here come from Terminal::signals and no real one has to be blocked;
// WaitTerminal ignores the set it is given.
sigset_t BorrowedSignalSet() {
    sigset_t signals;
    sigemptyset(&signals);
    return signals;
}

bool AnySignalSeen() {
    const auto& s = fake_terminal::seen;
    return s.resized || s.handled || s.continued || s.stopped;
}

// Reading clears all flags, so a signal is reported once, and two resizes before a call are seen
// as one.
SignalsSeen TakeSignalsSeen() {
    SignalsSeen taken;
    taken.resized = fake_terminal::seen.resized;
    taken.handled = fake_terminal::seen.handled;
    taken.continued = fake_terminal::seen.continued;
    taken.stopped = fake_terminal::seen.stopped;
    fake_terminal::seen = {};
    return taken;
}

}  // namespace posix

namespace terminal {

using fake_terminal::Fail;
using fake_terminal::The;

// At 1000 ms a call with 250 gives {1, 250000000}. The latest deadline only grows, so an earlier,
// longer one still covers its waits.
timespec DeadlineAfter(DWORD milliseconds) {
    const long at = The().now + static_cast<long>(milliseconds);
    The().latest_deadline = std::max(The().latest_deadline, at);
    return {at / 1000, (at % 1000) * 1000000L};
}

int MillisecondsUntil(const timespec& deadline) {
    const long left = fake_terminal::Millis(deadline) - The().now;
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace terminal
}  // namespace console80::platform
