// Figures, not a test: what each of the fourteen programs sends to an 80 x 25
// terminal, against the shortest stream that shows the same screens.
//
// Each program runs on a pseudo-terminal with a recorder loaded into it
// (terminal_bytes_recorder), which reports every write(2) to standard output
// with its bytes and every read of standard input; a read gets the program's
// next typed entry. The bytes go into a terminal emulator (libvterm), and after
// each write the screen is compared with the one before it: the shortest
// stream is, write by write, the fewest bytes this benchmark's encoder needs to
// take the screen before to the screen after (cursor positions in their
// shortest forms, CR, LF and BS, colour changes by what changed or in full,
// erases where the blank cells have the terminal's own look, the insert or
// delete of up to 8 characters in a row (ESC [ n @, ESC [ n P), a clear of the
// whole screen where that is shorter). What a person sees after every write is
// the same; so is the final screen.
//
// Then each program runs piped, its whole script waiting on standard input:
// the writes it makes, against the points where output must be out (a pause,
// the exit; with the script waiting, no read waits).
//
// Last, the line editor key by key: readten with a first entry of 80 digits
// typed one at a time and edited in its middle, and a second recalled from the
// history, each key's writes and bytes against the shortest stream; then
// entries of 1,000, 2,000 and 4,000 characters (in a program that reads lines
// until "q", on a terminal of 60 rows that holds them whole), erased by
// Ctrl+U, Ctrl+K and Esc, and walked to and from short ones by Up and Down.
//
// Run by hand: build/default/bench/terminal_bytes [PROGRAM...], or
// terminal_bytes editing for the editor's keys alone.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "utf8.h"

namespace {

int screen_rows = 25;  // the terminal's rows for the run at hand: the program's
constexpr int kCols = 80;

struct Program {
    const char* name;                      // in the build's bin/, or a path
    std::vector<std::string> typed;        // what is typed at each read, Enter as "\r"
    std::vector<std::string> labels = {};  // for the editing keys: the figure each counts in
    int rows = 25;
};

const Program kPrograms[] = {
    {"carryflags", {}},
    {"incdec", {}},
    {"expression", {}},
    {"offsetloads", {}},
    {"arraysum", {}},
    {"stringcopy", {}},
    {"colorname", {}},
    {"colormatrix", {}},
    {"addtwo", {"12\r", "-5\r"}},
    {"addthrice", {"1\r", "2\r", "\r", "-10\r", "4\r", "\r", "\r", "7\r", "\r"}},
    {"readten", {"1\r", "-2\r", "3\r", "\r", "45\r", "-6\r", "7\r", "8\r", "9\r", "10\r"}},
    {"randomints", {"\r"}},
    {"randomletters", {}},
    {"randomplaces", {}},
};

// readten: 80 digits, Left back to the middle, a digit inserted there,
// Backspace and Delete (each made good again), Enter;
// then Up recalls that entry and Enter takes it; eight empty entries.
Program EditingKeys() {
    Program program{"readten", {}, {}};
    const auto key = [&](const std::string& keys, const std::string& label) {
        program.typed.push_back(keys);
        program.labels.push_back(label);
    };
    for (int i = 0; i < 80; ++i)
        key(std::string(1, static_cast<char>('1' + i % 9)), "a digit typed at the end");
    for (int i = 0; i < 40; ++i) key("\x1b[D", "Left");
    key("5", "a digit inserted in the middle");
    // Backspace and Delete there, each digit typed back after it, so that
    // the entry and what follows are as before.
    key("\x7f", "Backspace in the middle");
    key("5", "");
    key("\x1b[3~", "Delete in the middle");
    key("5", "");
    key("\x1b[D", "");
    key("\r", "Enter at the middle");
    key("\x1b[A", "Up: the entry recalled");
    key("\r", "Enter at the end");
    for (int i = 0; i < 8; ++i) key("\r", "");
    return program;
}

// Entries of 1,000 to 4,000 characters, a blank in the middle of each: each
// erased at its end by Ctrl+U, whole by Esc, from the middle by Ctrl+K; then
// the history walked between it and the short entries before and after it.
Program LongEntries() {
    Program program{CONSOLE80_LINE_ENTRIES, {}, {}, 60};
    const auto key = [&](const std::string& keys, const std::string& label) {
        program.typed.push_back(keys);
        program.labels.push_back(label);
    };
    for (const int length : {1000, 2000, 4000}) {
        std::string entry;
        for (int i = 0; i < length; ++i)
            entry += i == length / 2 ? ' ' : static_cast<char>('1' + i % 9);
        // A terminal hands a paste over in pieces; a piece a read.
        const auto paste = [&](const std::string& text) {
            for (std::size_t at = 0; at < text.size(); at += 1000) key(text.substr(at, 1000), "");
        };
        key("8\r", "");
        paste(entry + "\r");
        key("7\r", "");
        paste(entry);
        key("\x15", "Ctrl+U at the end of a long entry");
        paste(entry);
        key("\x1b", "Esc on a long entry");
        paste(entry);
        key("\x01", "");
        key("\x1b"
            "f",
            "");
        key("\x0b", "Ctrl+K from the middle of a long entry");
        key("\x15", "");
        key("\x1b[A", "");
        key("\x1b[A", "Up from a short entry to a long one");
        key("\x1b[A", "Up from a long entry to a short one");
        key("\x1b[B", "Down from a short entry to a long one");
        key("\x1b[B", "Down from a long entry to a short one");
        key("\r", "");
    }
    key("q\r", "");
    return program;
}

// ------------------------------------------------------------------ Screens

constexpr int kDefault = -1;

struct Pen {
    int fg = kDefault;  // console colour numbers, or the terminal's default
    int bg = kDefault;
    bool underline = false;
    bool reverse = false;
    friend bool operator==(const Pen&, const Pen&) = default;
};

struct Cell {
    std::string text;  // "" for a blank
    Pen pen;
};

struct Screen {
    std::vector<Cell> cells;  // row by row
    int row = 0;
    int col = 0;
    const Cell& At(int r, int c) const { return cells[static_cast<std::size_t>(r * kCols + c)]; }
};

int ConsoleColour(const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        return kDefault;
    }
    const int index = VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx & 15 : 0;
    return (index & 0b1010) | ((index & 1) << 2) | ((index & 4) >> 2);
}

Screen Snapshot(VTerm* vt) {
    Screen screen;
    VTermScreen* vscreen = vterm_obtain_screen(vt);
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(vscreen, VTermPos{r, c}, &cell);
            Cell shown;
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
                shown.text += e2e::Utf8(cell.chars[i]);
            }
            if (shown.text == " ") shown.text.clear();
            shown.pen = {ConsoleColour(cell.fg, true), ConsoleColour(cell.bg, false),
                         cell.attrs.underline != 0, cell.attrs.reverse != 0};
            screen.cells.push_back(shown);
        }
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
    screen.row = cursor.row;
    screen.col = cursor.col;
    return screen;
}

// What a person sees of a cell: a blank shows only its background, reverse
// and underline.
bool LooksAlike(const Cell& a, const Cell& b) {
    if (a.text != b.text) return false;
    if (a.text.empty()) {
        return a.pen.bg == b.pen.bg && a.pen.reverse == b.pen.reverse &&
               a.pen.underline == b.pen.underline && (!a.pen.reverse || a.pen.fg == b.pen.fg);
    }
    return a.pen == b.pen;
}

// A blank that an erase gives in the terminal's own look.
bool ErasedLook(const Cell& cell) {
    return cell.text.empty() && cell.pen.bg == kDefault && !cell.pen.reverse && !cell.pen.underline;
}

// -------------------------------------------------------- The shortest stream

int Digits(int value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

// SGR from one pen to another: only what changed, or a reset and what differs
// from the defaults, whichever is shorter; 0 for the same pen.
int PenChangeCost(const Pen& from, const Pen& to) {
    if (from == to) return 0;
    const auto codes = [](const Pen& base, const Pen& target) {
        int length = 0;
        int count = 0;
        if (base.fg != target.fg) length += 2, ++count;                       // 30-37, 90-97, 39
        if (base.bg != target.bg) length += target.bg >= 8 ? 3 : 2, ++count;  // 100-107; 40-47, 49
        if (base.underline != target.underline) length += target.underline ? 1 : 2, ++count;
        if (base.reverse != target.reverse) length += target.reverse ? 1 : 2, ++count;
        return std::pair<int, int>{length, count};
    };
    const auto [changed, changed_count] = codes(from, to);
    const auto [set, set_count] = codes(Pen{}, to);
    const int delta = 3 + changed + changed_count - 1;
    const int full = 3 + 1 + set + set_count;  // ESC [ 0 ; ... m
    return std::min(delta, full);
}

// The terminal as the encoder leaves it.
struct Writer {
    int row = 0;
    int col = 0;
    bool wrap_pending = false;  // a character was written in the last column
    Pen pen;
};

int CupCost(int row, int col) {
    if (row == 0 && col == 0) return 3;
    if (col == 0) return 3 + Digits(row + 1);
    if (row == 0) return 4 + Digits(col + 1);
    return 4 + Digits(row + 1) + Digits(col + 1);
}

// The fewest bytes that take the cursor from where the writer has it.
int MoveCost(const Writer& w, int row, int col) {
    if (w.wrap_pending) {
        if (row == w.row + 1 && col == 0) return 0;
        return std::min(CupCost(row, col), row == w.row && col == 0 ? 1 : 1000);
    }
    if (row == w.row && col == w.col) return 0;
    int best = CupCost(row, col);
    if (row == w.row && col == 0) best = std::min(best, 1);          // CR
    if (row == w.row && col == w.col - 1) best = std::min(best, 1);  // BS
    // LF, which the tty sends as CR LF
    if (row == w.row + 1 && row < screen_rows && col == 0) best = std::min(best, 1);
    return best;
}

void MoveTo(Writer& w, int row, int col) {
    w.row = row;
    w.col = col;
    w.wrap_pending = false;
}

// Writes one cell's look; a blank may keep the current pen if it looks the same.
int WriteCell(Writer& w, const Cell& cell, int row, int col) {
    int cost = MoveCost(w, row, col);
    MoveTo(w, row, col);
    Cell as_written{cell.text, w.pen};
    if (!LooksAlike(as_written, cell)) {
        cost += PenChangeCost(w.pen, cell.pen);
        w.pen = cell.pen;
    }
    cost += cell.text.empty() ? 1 : static_cast<int>(cell.text.size());
    if (col == kCols - 1) {
        w.wrap_pending = true;
    } else {
        w.col = col + 1;
    }
    return cost;
}

// Takes the cursor to (row, col): a jump, or, from further left on the same
// row, the cells in between written again as they are, whichever is shorter.
int Reach(Writer& w, const Screen& wanted, int row, int col) {
    const int jump = MoveCost(w, row, col);
    if (w.wrap_pending || w.row != row || w.col >= col || jump == 0) {
        MoveTo(w, row, col);
        return jump;
    }
    Writer rewrite = w;
    int rewrite_cost = 0;
    for (int k = w.col; k < col && rewrite_cost < jump; ++k) {
        rewrite_cost += WriteCell(rewrite, wanted.At(row, k), row, k);
    }
    if (rewrite_cost < jump) {
        w = rewrite;
        return rewrite_cost;
    }
    MoveTo(w, row, col);
    return jump;
}

// Draws what differs from `shown` in row r: each changed cell reached by a
// jump or by writing the cells before it again, a row's end erased with EL
// when every cell to its end is an erased blank.
int DrawRow(Writer& w, const Screen& shown, const Screen& wanted, int r) {
    int cost = 0;
    int c = 0;
    while (c < kCols) {
        if (LooksAlike(shown.At(r, c), wanted.At(r, c))) {
            ++c;
            continue;
        }
        // An erase to the end of the row, where the rest of it is erased blanks.
        bool rest_erased = true;
        for (int k = c; k < kCols && rest_erased; ++k) rest_erased = ErasedLook(wanted.At(r, k));
        if (rest_erased) {
            const Pen erase_pen{w.pen.fg, kDefault, false, false};
            const int pen_cost = PenChangeCost(w.pen, erase_pen);
            int spaces = 0;
            for (int k = c; k < kCols; ++k) {
                if (!LooksAlike(shown.At(r, k), wanted.At(r, k))) spaces = k - c + 1;
            }
            Writer reached = w;
            const int erase = Reach(reached, wanted, r, c) + pen_cost + 3;
            Writer by_spaces = w;
            int space_cost = 0;
            for (int k = c; k < c + spaces; ++k)
                space_cost += WriteCell(by_spaces, wanted.At(r, k), r, k);
            if (erase < space_cost) {
                cost += erase;
                w = reached;
                w.pen = erase_pen;
            } else {
                cost += space_cost;
                w = by_spaces;
            }
            break;
        }
        cost += Reach(w, wanted, r, c);
        cost += WriteCell(w, wanted.At(r, c), r, c);
        ++c;
    }
    return cost;
}

// Row r as the terminal's insert (ESC [ n @, count > 0) or delete (ESC [ n P,
// count < 0) of characters at column c leaves it: cells pushed off the row's
// end, or blanks in the terminal's own look coming in at it.
void ShiftRow(Screen& screen, int r, int c, int count) {
    Cell* row = &screen.cells[static_cast<std::size_t>(r * kCols)];
    if (count > 0) {
        for (int k = kCols - 1; k >= c; --k) row[k] = k - count >= c ? row[k - count] : Cell{};
    } else {
        for (int k = c; k < kCols; ++k) row[k] = k - count < kCols ? row[k - count] : Cell{};
    }
}

// The cheaper of drawing row r's differences, and of inserting or deleting
// up to 8 characters at its first difference and drawing what then differs.
int DrawRowFewest(Writer& w, Screen& shown, const Screen& wanted, int r) {
    int first = 0;
    while (first < kCols && LooksAlike(shown.At(r, first), wanted.At(r, first))) ++first;
    if (first == kCols) return 0;
    Writer best_writer = w;
    int best = DrawRow(best_writer, shown, wanted, r);
    int best_shift = 0;
    for (int count = -8; count <= 8; ++count) {
        if (count == 0) continue;
        Screen shifted = shown;
        ShiftRow(shifted, r, first, count);
        Writer trial = w;
        int cost = Reach(trial, wanted, r, first);
        trial.wrap_pending = false;
        cost += 3 + (count > 1 || count < -1 ? Digits(count > 0 ? count : -count) : 0);
        cost += DrawRow(trial, shifted, wanted, r);
        if (cost < best) {
            best = cost;
            best_writer = trial;
            best_shift = count;
        }
    }
    if (best_shift != 0) ShiftRow(shown, r, first, best_shift);
    w = best_writer;
    return best;
}

// Draws what differs from `shown`, row by row, each row by the fewest bytes
// with or without an insert or delete of characters in it.
int Draw(Writer& w, const Screen& shown, const Screen& wanted) {
    int cost = 0;
    Screen drawn = shown;
    for (int r = 0; r < screen_rows; ++r) cost += DrawRowFewest(w, drawn, wanted, r);
    if (!(w.wrap_pending && w.row == wanted.row && w.col == wanted.col)) {
        cost += Reach(w, wanted, wanted.row, wanted.col);
    }
    return cost;
}

Screen Blank() {
    Screen screen;
    screen.cells.assign(screen_rows * kCols, Cell{});
    return screen;
}

// The cheaper of drawing the differences and clearing first (ESC [ 2 J, in
// the terminal's own background).
int Shortest(Writer& w, const Screen& shown, const Screen& wanted) {
    Writer diff = w;
    const int diff_cost = Draw(diff, shown, wanted);
    Writer cleared = w;
    const Pen erase_pen{w.pen.fg, kDefault, false, false};
    int clear_cost = PenChangeCost(w.pen, erase_pen) + 4;
    cleared.pen = erase_pen;
    clear_cost += Draw(cleared, Blank(), wanted);
    w = clear_cost < diff_cost ? cleared : diff;
    return std::min(diff_cost, clear_cost);
}

// ----------------------------------------------------------------- The runs

std::string gProgramDir;
std::string gRecorder;

struct Figures {
    long writes = 0;
    long bytes = 0;
    long shortest = 0;
    long pauses = 0;
};

// One key's figures, and how many keys of its kind.
struct KeyFigures {
    std::string label;
    long keys = 0;
    long writes = 0;
    long bytes = 0;
    long shortest = 0;
};

KeyFigures& FiguresOf(std::vector<KeyFigures>& keys, const std::string& label) {
    for (KeyFigures& key : keys) {
        if (key.label == label) return key;
    }
    keys.push_back({label});
    return keys.back();
}

// The tty turns each LF written into CR LF; the emulator gets it as the
// terminal would.
void Feed(VTerm* vt, const std::string& bytes) {
    std::string shown;
    for (const char c : bytes) {
        if (c == '\n') shown += '\r';
        shown += c;
    }
    vterm_input_write(vt, shown.data(), shown.size());
}

bool ReadExactly(int fd, void* bytes, std::size_t count) {
    char* at = static_cast<char*>(bytes);
    while (count > 0) {
        const ssize_t got = ::read(fd, at, count);
        if (got <= 0) return false;
        at += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

// The rest of a write's record: its bytes, counted.
std::string TakeWrite(int records, Figures& figures) {
    std::uint32_t count = 0;
    ReadExactly(records, &count, sizeof count);
    std::string bytes(count, '\0');
    ReadExactly(records, bytes.data(), count);
    ++figures.writes;
    figures.bytes += count;
    return bytes;
}

[[noreturn]] void Exec(const Program& program, int record_fd) {
    ::dup2(record_fd, 3);
    ::setenv("CONSOLE80_RECORD_FD", "3", 1);
    ::setenv("LD_PRELOAD", gRecorder.c_str(), 1);
    ::setenv("TERM", "xterm", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_CTYPE");
    const std::string path =
        std::strchr(program.name, '/') != nullptr ? program.name : gProgramDir + "/" + program.name;
    ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    std::perror(path.c_str());
    ::_exit(127);
}

// Whether the terminal echoes what is typed (its own line mode), or the
// program does (a line edited by the library, a key read).
bool TerminalEchoes(int master) {
    termios mode{};
    return ::tcgetattr(master, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
}

// A run on the pseudo-terminal: the program, the terminal emulator that
// shows its screen, and the figures as they add up.
struct TerminalRun {
    const Program& program;
    std::vector<KeyFigures>* keys;
    int master = -1;
    VTerm* vt = nullptr;
    Screen shown{};
    Writer writer{};
    Figures figures{};
    std::size_t next_entry = 0;
    bool key_drawn = false;
};

// The label of the entry typed last, or nullptr where its keys are not counted.
const std::string* LastEntryLabel(const TerminalRun& run) {
    if (run.keys == nullptr || run.next_entry == 0 || run.next_entry > run.program.labels.size() ||
        run.program.labels[run.next_entry - 1].empty()) {
        return nullptr;
    }
    return &run.program.labels[run.next_entry - 1];
}

// TERMINAL_BYTES_TRACE set: each key's drawing, its first 120 bytes visible.
void TraceKey(const KeyFigures& key, long bytes, int shortest, const std::string& written) {
    if (std::getenv("TERMINAL_BYTES_TRACE") == nullptr) return;
    std::string shown_bytes;
    for (const char c : written.substr(0, 120)) {
        if (c == 0x1b) shown_bytes += "\\e";
        else if (c == '\n') shown_bytes += "\\n";
        else if (c == '\r') shown_bytes += "\\r";
        else shown_bytes += c;
    }
    std::fprintf(stderr, "%s: %ld bytes, shortest %d: %s\n", key.label.c_str(), bytes, shortest,
                 shown_bytes.c_str());
}

// A write of the program's: its bytes shown, and the shortest stream that
// shows the same screen. A key's own figure is the editor's drawing; what the
// program writes after the entry is done is its own.
void TakeProgramWrite(TerminalRun& run, int records) {
    const long bytes_before = run.figures.bytes;
    const std::string bytes = TakeWrite(records, run.figures);
    Feed(run.vt, bytes);
    const Screen after = Snapshot(run.vt);
    const int shortest = Shortest(run.writer, run.shown, after);
    run.figures.shortest += shortest;
    run.shown = after;
    const std::string* label = LastEntryLabel(run);
    if (label == nullptr || run.key_drawn) return;
    run.key_drawn = true;
    KeyFigures& key = FiguresOf(*run.keys, *label);
    TraceKey(key, run.figures.bytes - bytes_before, shortest, bytes);
    ++key.writes;
    key.bytes += run.figures.bytes - bytes_before;
    key.shortest += shortest;
}

// A read of the program's: the next entry typed, and where the terminal
// echoes in line mode, its echo shown, Enter as CR LF.
void TypeNextEntry(TerminalRun& run) {
    const std::vector<std::string>& typed = run.program.typed;
    const std::string entry = run.next_entry < typed.size() ? typed[run.next_entry++] : "\r";
    const bool echoes = TerminalEchoes(run.master);
    run.key_drawn = false;
    (void)!::write(run.master, entry.data(), entry.size());
    if (const std::string* label = LastEntryLabel(run)) ++FiguresOf(*run.keys, *label).keys;
    if (!echoes) return;
    std::string echo;
    for (const char c : entry) echo += c == '\r' ? std::string("\r\n") : std::string(1, c);
    vterm_input_write(run.vt, echo.data(), echo.size());
    run.shown = Snapshot(run.vt);
    run.writer.row = run.shown.row;
    run.writer.col = run.shown.col;
    run.writer.wrap_pending = false;
}

// The real terminal's output is of no interest; it is drained so that the
// program never waits on it.
void DrainTerminal(int master) {
    char sink[4096];
    while (::read(master, sink, sizeof sink) > 0) {
    }
}

// The recorder's reports, one tagged record at a time, until the program ends:
// W a write, R a read, P a pause.
void FollowReports(TerminalRun& run, int records) {
    for (;;) {
        pollfd ready[2] = {{records, POLLIN, 0}, {run.master, POLLIN, 0}};
        ::poll(ready, 2, 10000);
        if ((ready[1].revents & POLLIN) != 0) DrainTerminal(run.master);
        if (ready[0].revents == 0) continue;
        char tag = 0;
        if (::read(records, &tag, 1) != 1) return;
        if (tag == 'W') {
            TakeProgramWrite(run, records);
        } else if (tag == 'R') {
            TypeNextEntry(run);
        } else if (tag == 'P') {
            ++run.figures.pauses;
        }
    }
}

Figures OnTerminal(const Program& program, std::vector<KeyFigures>* keys = nullptr) {
    screen_rows = program.rows;
    int records[2];
    if (::pipe(records) != 0) return {};
    TerminalRun run{program, keys};
    winsize size{static_cast<unsigned short>(screen_rows), kCols, 0, 0};
    const pid_t child = ::forkpty(&run.master, nullptr, nullptr, &size);
    if (child == 0) {
        ::close(records[0]);
        Exec(program, records[1]);
    }
    ::close(records[1]);
    ::fcntl(run.master, F_SETFL, O_NONBLOCK);
    run.vt = vterm_new(screen_rows, kCols);
    vterm_set_utf8(run.vt, 1);
    vterm_screen_reset(vterm_obtain_screen(run.vt), 1);
    run.shown = Snapshot(run.vt);
    FollowReports(run, records[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(records[0]);
    ::close(run.master);
    vterm_free(run.vt);
    return run.figures;
}

// The whole script waits on standard input; standard output is a pipe.
Figures Piped(const Program& program) {
    int records[2];
    int output[2];
    if (::pipe(records) != 0 || ::pipe(output) != 0) return {};
    std::string script;
    for (const std::string& entry : program.typed) {
        for (const char c : entry) script += c == '\r' ? '\n' : c;
    }
    const int input = ::memfd_create("script", 0);
    (void)!::write(input, script.data(), script.size());
    ::lseek(input, 0, SEEK_SET);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(input, STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(records[0]);
        Exec(program, records[1]);
    }
    ::close(input);
    ::close(records[1]);
    ::close(output[1]);
    ::fcntl(output[0], F_SETFL, O_NONBLOCK);
    Figures figures{};
    for (;;) {
        pollfd ready[2] = {{records[0], POLLIN, 0}, {output[0], POLLIN, 0}};
        ::poll(ready, 2, 10000);
        if ((ready[1].revents & POLLIN) != 0) {
            char sink[4096];
            while (::read(output[0], sink, sizeof sink) > 0) {
            }
        }
        if (ready[0].revents == 0) continue;
        char tag = 0;
        if (::read(records[0], &tag, 1) != 1) break;
        if (tag == 'W') {
            TakeWrite(records[0], figures);
        } else if (tag == 'P') {
            ++figures.pauses;
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(records[0]);
    ::close(output[0]);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    gProgramDir = CONSOLE80_PROGRAM_DIR;
    gRecorder = CONSOLE80_RECORDER;
    std::printf("%-14s %8s %9s %9s %6s   %12s %12s\n", "program", "writes", "bytes", "shortest",
                "ratio", "piped writes", "must be out");
    for (const Program& program : kPrograms) {
        bool wanted = argc <= 1;
        for (int i = 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], program.name) == 0;
        if (!wanted) continue;
        const Figures terminal = OnTerminal(program);
        const Figures piped = Piped(program);
        std::printf("%-14s %8ld %9ld %9ld %6.2f   %12ld %12ld\n", program.name, terminal.writes,
                    terminal.bytes, terminal.shortest,
                    terminal.shortest > 0 ? static_cast<double>(terminal.bytes) /
                                                static_cast<double>(terminal.shortest)
                                          : 0.0,
                    piped.writes, piped.pauses + 1);
        std::fflush(stdout);
    }
    bool editing_wanted = argc <= 1;
    for (int i = 1; i < argc; ++i)
        editing_wanted = editing_wanted || std::strcmp(argv[i], "editing") == 0;
    if (!editing_wanted) return 0;
    std::vector<KeyFigures> keys;
    OnTerminal(EditingKeys(), &keys);
    OnTerminal(LongEntries(), &keys);
    std::printf("\nline editing, per key                    %8s %9s %9s %6s\n", "writes", "bytes",
                "shortest", "ratio");
    for (const KeyFigures& key : keys) {
        const double count = key.keys > 0 ? static_cast<double>(key.keys) : 1.0;
        std::printf("%-40s %8.2f %9.2f %9.2f %6.2f\n", key.label.c_str(),
                    static_cast<double>(key.writes) / count, static_cast<double>(key.bytes) / count,
                    static_cast<double>(key.shortest) / count,
                    key.shortest > 0
                        ? static_cast<double>(key.bytes) / static_cast<double>(key.shortest)
                        : 0.0);
    }
}
