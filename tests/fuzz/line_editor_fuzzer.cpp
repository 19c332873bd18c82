// Random keys through the line editor, in the process: the keys' bytes are
// decoded as a terminal sends them, applied to the entry and drawn, and what
// is drawn is followed on a screen of the fuzzer's own (cells as libvterm
// keeps them), and in one run of 128 (by the input's hash, or every run with
// LINE_EDITOR_VTERM set) fed to a real terminal emulator (libvterm) too, whose
// every cell and cursor read is held to the fuzzer's screen. After each key
// the fuzzer checks against a simple model of the entry, written from the
// keys' rules alone:
//   - the entry's rows on the screen show the model's text laid out from the
//     prompt (tabs as blanks to the next multiple of 8 or the row's last
//     column, never wrapping, wide characters in two
//     columns, wrapping at the right edge), the cells it left are blank, and
//     the prompt and what lies past the entry are untouched;
//   - the cursor stands at the model's edit point;
//   - Enter delivers the model's text and leaves the cursor at column 0 of the
//     row below the entry;
//   - nothing but the entry's own characters and the editor's own sequences
//     (CR, LF, BS, ESC [ n A/B/C/D/G/X/K, and where the terminal inserts
//     and deletes characters ESC [ n @/P, never with a wrap pending) reaches
//     the terminal.
//
// Input: the first bytes pick the width, the prompt's column and the kind of
// terminal (UTF-8 or not, LF that returns or not, with insert and delete of
// characters or not); each byte after them is a key (or a resize, with the
// byte after it).
#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/editing/line_editing.h"
#include "tests/fuzz/entry_model.h"
#include "tests/fuzz/padded_input.h"
#include "utf8.h"

namespace {

using console80::editing::KeyPress;
using entry_model::Character;
using entry_model::Model;
using entry_model::Op;
using console80::editing::Outcome;
using console80::editing::Settings;

constexpr int kRows = 300;
constexpr int kPause = -2;  // in the key bytes: a pause, as between two typed keys

std::string last_drawing;  // shown when a check fails

std::string Printable(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x1B) out += "\\e";
        else if (b < 0x20 || b >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else out += c;
    }
    return out;
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "line editor fuzzer: %s\nlast drawing: %s\n", what.c_str(),
                 Printable(last_drawing).c_str());
    std::abort();
}

// ------------------------------------------------------------------ Keys

std::deque<int> typed;

int NextTyped(console80::platform::HANDLE, int wait_ms) {
    while (!typed.empty()) {
        const int byte = typed.front();
        typed.pop_front();
        if (byte != kPause) return byte;
        if (wait_ms >= 0) return -1;
    }
    return -1;
}

struct Key {
    std::string bytes;  // as the terminal sends it
    Op op;
    std::string character;  // kCharacter: what is inserted
};

std::vector<Key> Keys() {
    return {
        {"\x1b[D", Op::kLeft, ""},
        {"\x02", Op::kLeft, ""},
        {"\x1b[C", Op::kRight, ""},
        {"\x06", Op::kRight, ""},
        {"\x1b[1;5D", Op::kWordLeft, ""},
        {"\x1b"
         "b",
         Op::kWordLeft, ""},
        {"\x1b[1;5C", Op::kWordRight, ""},
        {"\x1b"
         "f",
         Op::kWordRight, ""},
        {"\x1b\x1b[D", Op::kWordLeft, ""},
        {"\x1b\x1b[C", Op::kWordRight, ""},
        {"\x1b[H", Op::kHome, ""},
        {"\x1b[1~", Op::kHome, ""},
        {"\x1bOH", Op::kHome, ""},
        {"\x1b[7~", Op::kHome, ""},
        {"\x01", Op::kHome, ""},
        {"\x1b[F", Op::kEnd, ""},
        {"\x1b[4~", Op::kEnd, ""},
        {"\x1bOF", Op::kEnd, ""},
        {"\x1b[8~", Op::kEnd, ""},
        {"\x05", Op::kEnd, ""},
        {"\x7f", Op::kBackspace, ""},
        {"\x08", Op::kBackspace, ""},
        {"\x1b[3~", Op::kDelete, ""},
        {"\x04", Op::kDeleteOrEnd, ""},
        {"\x1b[2~", Op::kInsert, ""},
        {std::string("\x1b") + char(kPause), Op::kClear, ""},
        {"\x1b[A", Op::kUp, ""},
        {"\x1b[B", Op::kDown, ""},
        {"\x0b", Op::kKillToEnd, ""},
        {"\x15", Op::kKillToStart, ""},
        {"\x17", Op::kKillWord, ""},
        {"\r", Op::kEnter, ""},
        {"\n", Op::kEnter, ""},
        {"\x1b[17~", Op::kIgnored, ""},
        {"\x1b[5;5~", Op::kIgnored, ""},
        {"\x1bx", Op::kIgnored, ""},
        {"\x1b[M !!", Op::kIgnored, ""},
        {"\x1b[<0;12;5M", Op::kIgnored, ""},
        {"\x07", Op::kIgnored, ""},
        {std::string(1, '\0'), Op::kIgnored, ""},
        {"\x80", Op::kIgnored, ""},
        {std::string("\x1b[") + char(kPause), Op::kIgnored, ""},
        {"\x1b[1;2P", Op::kIgnored, ""},
        {"\xc2\x85", Op::kIgnored, ""},
        {"\x1bOP", Op::kCopyCharacter, ""},
        {"\x1b[11~", Op::kCopyCharacter, ""},
        {"\x1b[[A", Op::kCopyCharacter, ""},
        {"\x1bOQ", Op::kCopyUpTo, ""},
        {"\x1b[[B", Op::kCopyUpTo, ""},
        {"\x1bOR", Op::kCopyRest, ""},
        {"\x1b[13~", Op::kCopyRest, ""},
        {"\x1bOS", Op::kDeleteUpTo, ""},
        {"\x1b[[D", Op::kDeleteUpTo, ""},
        {"\x1b[15~", Op::kUp, ""},
        {"\x1b[[E", Op::kUp, ""},
        {"\x1b[19~", Op::kMatch, ""},
        {"\x1b[18~", Op::kList, ""},
        {"\x1b[20~", Op::kNumber, ""},
        {"\x1b[5~", Op::kOldest, ""},
        {"\x1b[6~", Op::kNewest, ""},
        {"\x1b[1;5H", Op::kKillToStart, ""},
        {"\x1b[7^", Op::kKillToStart, ""},
        {"\x1b[1;5F", Op::kKillToEnd, ""},
        {"\x1b[8^", Op::kKillToEnd, ""},
        {"\x1b[1;6D", Op::kWordLeft, ""},
        {"\x1b[1;6C", Op::kWordRight, ""},
        {"\x1bO5D", Op::kWordLeft, ""},
        {"\x1b[7$", Op::kHome, ""},
        {"\t", Op::kCharacter, "\t"},
        {" ", Op::kCharacter, " "},
        {"\xc3\xa9", Op::kCharacter, "\xc3\xa9"},
        {"\xd0\xb6", Op::kCharacter, "\xd0\xb6"},
        {"\xe4\xb8\xad", Op::kCharacter, "\xe4\xb8\xad"},
        {"\xea\xb0\x80", Op::kCharacter, "\xea\xb0\x80"},
        {"\xcc\x81", Op::kCharacter, "\xcc\x81"},
        {"\xe2\x94\x80", Op::kCharacter, "\xe2\x94\x80"},
        {"\xc3"
         "a",
         Op::kCharacter, "a"},             // a lead byte cut short: dropped
        {"\xe9", Op::kCharacter, "\xe9"},  // é of an 8-bit set
    };
}

const std::vector<Key> kKeys = Keys();

// Where each of the model's characters stands, in cells from column 0 of the
// entry's first row; -1 for a cell that stays blank at a row's end.
struct Layout {
    std::vector<long> first;  // per character
    long end = 0;
};

// Laid out into `layout`, whose storage stays from one key to the next.
void LayOutInto(Layout& layout, const Model& model, long start, int width) {
    layout.first.clear();
    long at = start;
    for (const Character& c : model.characters) {
        const int column = static_cast<int>(at % width);
        if (c.tab) {
            layout.first.push_back(at);
            const int to_stop = 8 - column % 8;
            at += column + to_stop < width ? to_stop : width - 1 - column;
            continue;
        }
        if (column + c.columns > width) at += width - column;
        layout.first.push_back(at);
        at += c.columns;
    }
    layout.end = at;
}

Layout LayOut(const Model& model, long start, int width) {
    Layout layout;
    LayOutInto(layout, model, start, width);
    return layout;
}

// ------------------------------------------------------------- The terminal

// The fuzzer's own screen: each cell's text (as many whole code points as
// fit its bytes, more than a cell of the emulator keeps), a wide character's
// second cell covered, rows made as they are reached. Its storage stays from
// one run to the next.
struct GridCell {
    char bytes[24];
    std::uint8_t length = 0;
    bool covered = false;

    void Set(const char* text, std::size_t size) {
        length = 0;
        covered = false;
        Append(text, size);
    }
    void Append(const char* text, std::size_t size) {
        const std::size_t room = sizeof bytes - length;
        std::size_t count = std::min(room, size);
        while (count < size && count > 0 &&
               (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
            --count;
        std::memcpy(bytes + length, text, count);
        length = static_cast<std::uint8_t>(length + count);
    }
    // As libvterm gives it: a blank and a covered cell are "".
    bool Blank() const { return covered || length == 0 || (length == 1 && bytes[0] == ' '); }
    bool Is(const std::string& text) const {
        return !covered && length == text.size() && std::memcmp(bytes, text.data(), length) == 0;
    }
    std::string Text() const { return Blank() ? std::string() : std::string(bytes, length); }
};

GridCell Written(const char* text) {
    GridCell cell;
    cell.Set(text, std::strlen(text));
    return cell;
}

struct Grid {
    int width = 80;
    std::vector<std::vector<GridCell>> rows;
    std::size_t rows_made = 0;
    long last_row = -1;  // of the cell the last character went to
    int last_column = 0;
    // The prompt's cells ("P") and the sentinels after them ("S", to 40
    // rows from the prompt's), filled in as their rows are made.
    long prompt_row = -1;
    long prompt_end = 0;
    bool resized = false;

    void Start(int new_width) {
        width = new_width;
        rows_made = 0;
        last_row = -1;
        prompt_row = -1;
        prompt_end = 0;
        resized = false;
    }
    std::vector<GridCell>& Row(long row) {
        while (static_cast<long>(rows_made) <= row) {
            const long r = static_cast<long>(rows_made);
            if (rows.size() <= rows_made) rows.emplace_back();
            std::vector<GridCell>& cells = rows[rows_made++];
            if (prompt_row < 0 || resized || r < prompt_row || r >= prompt_row + 40) {
                cells.assign(static_cast<std::size_t>(width), GridCell{});
                continue;
            }
            static const GridCell prompt = Written("P");
            static const GridCell sentinel = Written("S");
            cells.assign(static_cast<std::size_t>(width), sentinel);
            for (long i = (r - prompt_row) * width;
                 i < prompt_end && i < (r - prompt_row + 1) * width; ++i) {
                cells[static_cast<std::size_t>(i % width)] = prompt;
            }
        }
        return rows[static_cast<std::size_t>(row)];
    }
    void Put(long row, int column, const char* bytes, std::size_t size, int columns) {
        std::vector<GridCell>& cells = Row(row);
        cells[static_cast<std::size_t>(column)].Set(bytes, size);
        if (columns == 2 && column + 1 < width) {
            cells[static_cast<std::size_t>(column) + 1].length = 0;
            cells[static_cast<std::size_t>(column) + 1].covered = true;
        }
        last_row = row;
        last_column = column;
    }
    void Join(const char* mark, std::size_t size) {
        if (last_row >= 0) Row(last_row)[static_cast<std::size_t>(last_column)].Append(mark, size);
    }
    void Erase(long row, int from, int to) {
        std::vector<GridCell>& cells = Row(row);
        for (int c = from; c < to && c < width; ++c)
            cells[static_cast<std::size_t>(c)] = GridCell{};
    }
    // ESC [ n @ and ESC [ n P: the rest of the row from `column` pushed right
    // past its end, or pulled left with blanks after it.
    void Insert(long row, int column, int count) {
        std::vector<GridCell>& cells = Row(row);
        for (int c = width - 1; c >= column; --c) {
            cells[static_cast<std::size_t>(c)] =
                c - count >= column ? cells[static_cast<std::size_t>(c - count)] : GridCell{};
        }
    }
    void Delete(long row, int column, int count) {
        std::vector<GridCell>& cells = Row(row);
        for (int c = column; c < width; ++c) {
            cells[static_cast<std::size_t>(c)] =
                c + count < width ? cells[static_cast<std::size_t>(c + count)] : GridCell{};
        }
    }
    void Resize(int new_width) {
        if (prompt_row >= 0) Row(prompt_row + 39);  // the sentinels at the width they were written
        resized = true;
        width = new_width;
        for (std::size_t r = 0; r < rows_made; ++r)
            rows[r].resize(static_cast<std::size_t>(new_width));
    }
    std::string Text(long row, int column) {
        return Row(row)[static_cast<std::size_t>(column)].Text();
    }
};

struct Terminal {
    VTerm* vterm = nullptr;  // only in the runs that cross-check with libvterm
    Grid grid;
    int width = 80;
    // Where the cursor stands by the editor's sequences, as xterm keeps it.
    long row = 0;
    int column = 0;
    bool pending = false;
    bool newline_returns = true;
    bool inserts_and_deletes = false;
    bool wrote = true;  // a character or an erase since the last check of the cells, or a new entry
};

Terminal terminal;
std::string drawn;  // what the editor wrote since the last look

void EmitToTerminal(const char* bytes, std::size_t count) { drawn.append(bytes, count); }

// A cell of the emulator holds a few code points: the base and its first marks.
std::string FirstCodePoints(const std::string& text, int count) {
    std::size_t end = 0;
    for (int i = 0; i < count && end < text.size(); ++i) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return text.substr(0, end);
}

std::string VtermCellText(int row, int column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(vterm_obtain_screen(terminal.vterm), VTermPos{row, column}, &cell);
    std::string text;
    for (int i = 0;
         i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0 && cell.chars[i] != 0xFFFFFFFFu; ++i) {
        text += e2e::Utf8(cell.chars[i]);
    }
    return text == " " ? "" : text;
}

std::string CellText(int row, int column) {
    const std::string text =
        FirstCodePoints(terminal.grid.Text(row, column), VTERM_MAX_CHARS_PER_CELL);
    if (terminal.vterm != nullptr) {
        const std::string vterm_text = VtermCellText(row, column);
        if (vterm_text != text) {
            Fail("the fuzzer's screen shows [" + text + "] at " + std::to_string(row) + "," +
                 std::to_string(column) + ", libvterm [" + vterm_text + "]");
        }
    }
    return text;
}

void Advance(int columns, const char* bytes, std::size_t size) {
    terminal.wrote = true;
    if (columns == 0) {
        terminal.grid.Join(bytes, size);  // a combining mark joins the cell before
        return;
    }
    if (terminal.pending || terminal.column + columns > terminal.width) {
        terminal.column = 0;
        ++terminal.row;
        terminal.pending = false;
    }
    terminal.grid.Put(terminal.row, terminal.column, bytes, size, columns);
    terminal.column += columns;
    if (terminal.column >= terminal.width) {
        // libvterm keeps the cursor on the first column of a wide character
        // that ends the row; other terminals take the last.
        terminal.column = terminal.width - columns;
        terminal.pending = true;
    }
}

// Follows the drawing through the cursor and fails on anything the editor
// must not send.
void FollowDrawing(const std::string& bytes, bool utf8) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1B) {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '[') Fail("ESC without [");
            std::size_t end = i + 2;
            unsigned n = 0;
            bool has_number = false;
            while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') {
                n = n * 10 + static_cast<unsigned>(bytes[end] - '0');
                has_number = true;
                ++end;
            }
            if (end >= bytes.size()) Fail("a sequence cut short");
            if (has_number && n <= 1) Fail("a 1 or 0 not left out of a sequence");
            if (!has_number) n = 1;
            const char final = bytes[end];
            const int w = terminal.width;
            switch (final) {
                case 'A':
                    terminal.row -= n;
                    if (terminal.row < 0) terminal.row = 0;
                    break;
                case 'B': terminal.row += n; break;
                case 'C':
                    terminal.column = std::min<int>(terminal.column + static_cast<int>(n), w - 1);
                    break;
                case 'D':
                    terminal.column = std::max<int>(terminal.column - static_cast<int>(n), 0);
                    break;
                case 'G': terminal.column = std::min<int>(static_cast<int>(n) - 1, w - 1); break;
                case 'X':
                    terminal.wrote = true;
                    terminal.grid.Erase(terminal.row, terminal.column,
                                        terminal.column + static_cast<int>(n));
                    break;
                case 'K':
                    terminal.wrote = true;
                    terminal.grid.Erase(terminal.row, terminal.column, w);
                    break;
                case '@':
                case 'P':
                    if (!terminal.inserts_and_deletes)
                        Fail("an insert or delete on a terminal without");
                    if (terminal.pending) Fail("an insert or delete with a wrap pending");
                    terminal.wrote = true;
                    if (final == '@') {
                        terminal.grid.Insert(terminal.row, terminal.column, static_cast<int>(n));
                    } else {
                        terminal.grid.Delete(terminal.row, terminal.column, static_cast<int>(n));
                    }
                    break;
                default: Fail(std::string("a sequence the editor does not send: ") + final);
            }
            if (final != 'X' && final != 'K' && final != '@' && final != 'P')
                terminal.pending = false;
            i = end + 1;
            continue;
        }
        if (byte == '\r') {
            terminal.column = 0;
            terminal.pending = false;
        } else if (byte == '\n') {
            if (terminal.newline_returns) terminal.column = 0;
            ++terminal.row;
            terminal.pending = false;
        } else if (byte == '\b') {
            if (terminal.pending) Fail("BS with a wrap pending");
            if (terminal.column > 0) --terminal.column;
        } else if (byte < 0x20 || byte == 0x7F) {
            Fail("a control byte in the drawing: " + std::to_string(byte));
        } else if (byte < 0x80 || !utf8) {
            if (!utf8 && byte >= 0x80 && byte < 0xA0) Fail("an 8-bit control in the drawing");
            Advance(1, bytes.data() + i, 1);
        } else {
            std::uint32_t code_point = 0;
            const std::size_t length = console80::editing::DecodeUtf8(
                reinterpret_cast<const unsigned char*>(bytes.data() + i), bytes.size() - i,
                &code_point);
            if (length == 0 || code_point < 0xA0) Fail("a byte of text that is not UTF-8");
            Advance(console80::editing::ColumnsOf(code_point), bytes.data() + i, length);
            i += length;
            continue;
        }
        ++i;
    }
}

void Send(const std::string& bytes) {
    if (terminal.vterm != nullptr) vterm_input_write(terminal.vterm, bytes.data(), bytes.size());
}

bool Tracing() {
    static const bool tracing = std::getenv("LINE_EDITOR_TRACE") != nullptr;
    return tracing;
}

void SendDrawing(bool utf8) {
    last_drawing = drawn;
    if (Tracing()) {
        std::fprintf(stderr, "  drawn %s\n", Printable(drawn).c_str());
    }
    FollowDrawing(drawn, utf8);
    if (terminal.vterm == nullptr) {
        drawn.clear();
        return;
    }
    // The tty's output processing turns LF into CR LF.
    std::string through_tty;
    for (const char c : drawn) {
        if (c == '\n' && terminal.newline_returns) through_tty += '\r';
        through_tty += c;
    }
    Send(through_tty);
    drawn.clear();
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal.vterm), &cursor);
    if (cursor.row != terminal.row || cursor.col != terminal.column) {
        Fail("the terminal's cursor " + std::to_string(cursor.row) + "," +
             std::to_string(cursor.col) +
             " is not where the editor's moves put it: " + std::to_string(terminal.row) + "," +
             std::to_string(terminal.column) + (terminal.pending ? " pending" : ""));
    }
}

// ------------------------------------------------------------- Checks

struct Entry {
    long start = 0;      // cells from column 0 of start_row
    long start_row = 0;  // the terminal's row of the entry's first row
    long reached = 0;    // the farthest cell the entry has covered
    bool exact = true;   // false once a resize cut the rows: the cells past the entry are not known
};

// Whether a cell shows a character's bytes ("" for a blank): the base and
// the first marks, as many as a cell of the emulator holds.
bool CellShows(int row, int column, const std::string& want) {
    if (terminal.vterm != nullptr || want.size() > 6) {
        return CellText(row, column) == FirstCodePoints(want, VTERM_MAX_CHARS_PER_CELL);
    }
    const GridCell& cell = terminal.grid.Row(row)[static_cast<std::size_t>(column)];
    return want.empty() ? cell.Blank() : cell.Is(want);
}

// What stands in the entry's place: the entry, or while F7's list is open
// (on a terminal without an alternate screen) its current entry as "3: text",
// or F9's question and the digits typed, cut at the entry's limit.
const Model& Shown(const Model& model) {
    if (model.popup == entry_model::Popup::kNone) return model;
    static Model stand_in;
    std::string text = model.popup == entry_model::Popup::kList
                           ? std::to_string(model.selected) + ": " + model.history[model.selected]
                           : "Enter command number: " + model.digits;
    if (text.size() > entry_model::kLimit) text.resize(entry_model::kLimit);
    stand_in.utf8 = model.utf8;
    stand_in.Load(text);
    terminal.wrote = true;  // a stand-in's cells are always checked whole
    return stand_in;
}

// The cells of the entry hold its characters; gives where it ends.
long CheckScreen(const Model& model, const Entry& entry, bool utf8) {
    static Layout layout;
    LayOutInto(layout, model, entry.start, terminal.width);
    if (!utf8) return layout.end;
    const int width = terminal.width;
    const long last = std::max(layout.end, entry.reached);
    // Per cell: the character drawn there, kBlankCell, or kCoveredCell.
    constexpr long kBlankCell = -1;
    constexpr long kCoveredCell = -2;
    static std::vector<long> owner;
    owner.assign(static_cast<std::size_t>(last + 1), kBlankCell);
    for (std::size_t i = 0; i < model.characters.size(); ++i) {
        const Character& c = model.characters[i];
        const auto first = static_cast<std::size_t>(layout.first[i]);
        if (!c.tab && c.bytes != " ") owner[first] = static_cast<long>(i);
        if (c.columns == 2 && layout.first[i] + 1 <= last) owner[first + 1] = kCoveredCell;
    }
    // Cells change only where the drawing wrote or erased: an entry that is
    // the same as at the last check, drawn by moves alone, shows the same.
    static std::size_t checked_changes = ~std::size_t{0};
    static long checked_start = -1;
    static long checked_last = -1;
    static int checked_width = 0;
    const bool same = !terminal.wrote && model.changes == checked_changes &&
                      entry.start == checked_start && last == checked_last &&
                      width == checked_width && terminal.vterm == nullptr;
    checked_changes = model.changes;
    checked_start = entry.start;
    checked_last = last;
    checked_width = width;
    terminal.wrote = false;
    static const std::string kNothing;
    for (long at = same ? last : entry.start; at < last; ++at) {
        const int row = static_cast<int>(entry.start_row + at / width);
        const int column = static_cast<int>(at % width);
        if (row >= kRows) Fail("the entry ran past the fuzzer's screen");
        const long who = at < layout.end ? owner[static_cast<std::size_t>(at)] : kBlankCell;
        if (who == kCoveredCell) continue;
        const std::string& want =
            who >= 0 ? model.characters[static_cast<std::size_t>(who)].bytes : kNothing;
        if (!CellShows(row, column, want)) {
            Fail("cell " + std::to_string(at) + " shows [" + CellText(row, column) +
                 "], the entry [" + want + "]");
        }
    }
    // The prompt before the entry, and what lies past the farthest cell.
    if (entry.exact) {
        for (long at = 0; at < entry.start && at < width; ++at) {
            static const std::string kPrompt = "P";
            if (!CellShows(static_cast<int>(entry.start_row), static_cast<int>(at), kPrompt))
                Fail("the prompt was touched");
        }
        static const std::string kSentinel = "S";
        for (long at = last; at < last + width && at < 40L * width; ++at) {
            if (!CellShows(static_cast<int>(entry.start_row + at / width),
                           static_cast<int>(at % width), kSentinel)) {
                Fail("a cell past the entry was touched: " + std::to_string(at));
            }
        }
    }
    // The cursor at the edit point; at the end of a full row, a wrap pending there will do.
    const long edit =
        model.cursor < model.characters.size() ? layout.first[model.cursor] : layout.end;
    const long row = entry.start_row + edit / width;
    const int column = static_cast<int>(edit % width);
    const bool at_pending_end = edit == layout.end && edit % width == 0 && edit > 0 &&
                                terminal.pending && terminal.row == row - 1;
    if (!at_pending_end && (terminal.pending || terminal.row != row || terminal.column != column)) {
        Fail("the cursor is not at the edit point: " + std::to_string(terminal.row) + "," +
             std::to_string(terminal.column) + " for " + std::to_string(row) + "," +
             std::to_string(column));
    }
    return layout.end;
}

// The prompt fills the row up to the entry's start; the cells after it hold
// sentinels, which only the entry may cover. A prompt of a whole row leaves a
// wrap pending after it.
void DrawPrompt(long start_row, long start) {
    const int width = terminal.width;
    terminal.grid.prompt_row = start_row;
    terminal.grid.prompt_end = start;
    std::string bytes = "\x1b[" + std::to_string(start_row + 1) + ";1H";
    bytes += std::string(static_cast<std::size_t>(start), 'P');
    bytes += std::string(static_cast<std::size_t>(40 * width - start), 'S');
    if (start < width) {
        bytes += "\x1b[" + std::to_string(start_row + 1) + ";" + std::to_string(start + 1) + "H";
    } else {
        bytes += "\x1b[" + std::to_string(start_row + 1) + ";" + std::to_string(width) + "HP";
    }
    Send(bytes);
    terminal.row = start_row;
    terminal.column = static_cast<int>(start < width ? start : width - 1);
    terminal.pending = start == width;
}

// Which runs libvterm reads too: one input in 128 by its hash, the same each
// time it runs; every one with LINE_EDITOR_VTERM set.
bool CrossChecked(const std::uint8_t* data, std::size_t size) {
    static const bool always = std::getenv("LINE_EDITOR_VTERM") != nullptr;
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return always || hash % 128 == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* given, std::size_t given_size) {
    const PaddedInput<3> padded(given, given_size);
    const std::uint8_t* data = padded.data();
    const std::size_t size = padded.size();
    const int width = 10 + data[0] % 91;
    long start = data[1] % (width + 1);
    Settings settings;
    settings.utf8 = (data[2] & 1) == 0;
    settings.newline_returns = (data[2] & 2) == 0;
    const bool draw_each_key = (data[2] & 4) == 0;
    settings.inserts_and_deletes = (data[2] & 8) == 0;

    static Grid grid;  // its rows' storage kept from run to run
    grid.Start(width);
    terminal = Terminal{};
    terminal.grid = std::move(grid);
    terminal.width = width;
    terminal.newline_returns = settings.newline_returns;
    terminal.inserts_and_deletes = settings.inserts_and_deletes;
    if (CrossChecked(given, given_size)) {
        terminal.vterm = vterm_new(kRows, width);
        vterm_set_utf8(terminal.vterm, settings.utf8 ? 1 : 0);
        vterm_screen_reset(vterm_obtain_screen(terminal.vterm), 1);
    }

    static Model model;
    model = Model{};
    model.utf8 = settings.utf8;
    Entry entry;
    entry.start = start;
    entry.start_row = 1;
    DrawPrompt(entry.start_row, start);
    console80::editing::ClearHistory();
    console80::editing::Begin(settings, static_cast<int>(start), width, EmitToTerminal);
    model.Start();

    console80::editing::ByteSource source{0, NextTyped};
    for (std::size_t i = 3; i < size; ++i) {
        const std::uint8_t byte = data[i];
        if (byte >= 0xF8 && i + 1 < size) {
            // A resize: the terminal drops what no longer fits and the editor draws again.
            const int new_width = 10 + data[++i] % 91;
            if (Tracing()) std::fprintf(stderr, "resize to %d columns\n", new_width);
            console80::editing::Resize(new_width);
            if (terminal.vterm != nullptr) vterm_set_size(terminal.vterm, kRows, new_width);
            terminal.grid.Resize(new_width);
            terminal.column = std::min(terminal.column, new_width - 1);
            terminal.pending = false;
            entry.start =
                entry.start >= terminal.width || entry.start >= new_width ? new_width : entry.start;
            terminal.width = new_width;
            entry.exact = false;
            SendDrawing(settings.utf8);
            terminal.wrote = true;
            entry.reached = 0;
            CheckScreen(Shown(model), entry, settings.utf8);
            continue;
        }
        const Key& key =
            byte < 0x60 ? Key{std::string(1, static_cast<char>(0x20 + byte % 0x5F)), Op::kCharacter,
                              std::string(1, static_cast<char>(0x20 + byte % 0x5F))}
                        : kKeys[byte % kKeys.size()];
        // Each kind of terminal sends its own bytes for a character.
        const bool high = std::any_of(key.bytes.begin(), key.bytes.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80 && c != static_cast<char>(kPause);
        });
        if (high && (settings.utf8 ? key.bytes == "\xe9" : key.bytes != "\xe9")) {
            continue;
        }
        if (Tracing()) {
            std::fprintf(stderr, "key %s\n", Printable(key.bytes).c_str());
        }
        for (const char c : key.bytes)
            typed.push_back(c == static_cast<char>(kPause) ? kPause
                                                           : static_cast<unsigned char>(c));
        Outcome outcome = Outcome::kGoesOn;
        while ((!typed.empty() || source.held >= 0) && outcome == Outcome::kGoesOn) {
            outcome = console80::editing::Apply(console80::editing::ReadKeyPress(source, settings));
        }
        if (source.held >= 0) Fail("a byte read past a key");
        const Outcome expected = model.Apply(key.op, key.character);
        if (outcome != expected) Fail("the key ended the entry differently from the model");
        if (outcome == Outcome::kGoesOn) {
            if (draw_each_key || i + 1 == size) {
                console80::editing::Draw();
                SendDrawing(settings.utf8);
                entry.reached =
                    std::max(entry.reached, CheckScreen(Shown(model), entry, settings.utf8));
            }
            continue;
        }
        if (outcome == Outcome::kDone) {
            console80::editing::DrawLineBreak();
            std::size_t length = 0;
            const char* line = console80::editing::EntryBytes(&length);
            if (std::string(line, length) != model.Text())
                Fail("the line delivered is not the model's");
            const Layout layout = LayOut(model, entry.start, terminal.width);
            const int w = terminal.width;
            const long last_cell =
                layout.end > entry.start
                    ? layout.end - 1
                    : (entry.start % w == 0 && entry.start > 0 ? entry.start - 1 : entry.start);
            SendDrawing(settings.utf8);
            if (terminal.pending || terminal.column != 0 ||
                terminal.row != entry.start_row + last_cell / terminal.width + 1) {
                Fail("Enter left the cursor at " + std::to_string(terminal.row) + "," +
                     std::to_string(terminal.column) + ", not at column 0 of row " +
                     std::to_string(entry.start_row + last_cell / terminal.width + 1) +
                     "; entry start " + std::to_string(entry.start) + " end " +
                     std::to_string(layout.end));
            }
        } else {
            SendDrawing(settings.utf8);
        }
        // The next entry starts where the cursor stands.
        start = terminal.pending ? terminal.width : terminal.column;
        entry = Entry{};
        entry.start = start;
        entry.start_row = terminal.row;
        entry.exact = false;
        if (entry.start_row > kRows - 60) break;
        console80::editing::Begin(settings, static_cast<int>(start), terminal.width,
                                  EmitToTerminal);
        model.Start();
        terminal.wrote = true;
    }
    typed.clear();
    if (terminal.vterm != nullptr) vterm_free(terminal.vterm);
    grid = std::move(terminal.grid);
    return 0;
}
