// The POSIX editor's terminal side (platform/posix/line_editor.cpp,
// keys_ahead.cpp, entry_leaving.cpp, entry_resize.cpp) with the portable
// editor, on the terminal of tests/support/fake_terminal.h: keys that arrive
// at moments of a fake clock (split characters, Esc sequences parted by 20 ms
// and by 120 ms, keys typed ahead with the NUL of a Ctrl+D among them),
// signals between reads and inside the waits, the cursor's answer present,
// slow or missing, and the end of input. Held to what a user sees: each line
// returned is the one the keys make (tests/fuzz/entry_model.h); whenever the
// editor waits for a key, the screen shows the prompt and the entry where
// they belong (after a stop, below from column 0; after a handler's text,
// after it; after a continue alone, where it stood); the mode found is put
// back; nothing is left to write at an exit once the read is over; no wait
// goes past its deadline.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/editing/line_editing.h"
#include "platform/posix/internal.h"
#include "tests/fuzz/entry_model.h"
#include "tests/support/fake_terminal.h"

namespace {

namespace posix = console80::platform::posix;
namespace terminal = console80::platform::terminal;
using entry_model::Model;
using entry_model::Op;
using fake_terminal::Fail;
using fake_terminal::Signal;
using fake_terminal::The;

struct Step {
    Op op;
    std::string character;
};

// A key as the terminal sends it, with the place a pause may part it.
struct Key {
    std::string bytes;
    std::size_t split;  // 0: not parted
    std::vector<Step> steps;
};

const std::vector<Key> kKeys = {
    {"a", 0, {{Op::kCharacter, "a"}}},
    {"b", 0, {{Op::kCharacter, "b"}}},
    {" ", 0, {{Op::kCharacter, " "}}},
    {"z", 0, {{Op::kCharacter, "z"}}},
    {"\xc3\xa9", 1, {{Op::kCharacter, "\xc3\xa9"}}},
    {"\xd0\xb6", 1, {{Op::kCharacter, "\xd0\xb6"}}},
    {"\x1b[D", 1, {{Op::kLeft, ""}}},
    {"\x1b[C", 2, {{Op::kRight, ""}}},
    {"\x1b[H", 1, {{Op::kHome, ""}}},
    {"\x1b[F", 2, {{Op::kEnd, ""}}},
    {"\x1b[3~", 1, {{Op::kDelete, ""}}},
    {"\x7f", 0, {{Op::kBackspace, ""}}},
    {"\x15", 0, {{Op::kKillToStart, ""}}},
    {"\x01", 0, {{Op::kHome, ""}}},
    {"\x04", 0, {{Op::kDeleteOrEnd, ""}}},
    {"\r", 0, {{Op::kEnter, ""}}},
    {std::string(1, '\0'), 0, {{Op::kIgnored, ""}}},
};
constexpr long kGaps[] = {0, 20, 120};
constexpr long kPauses[] = {1, 5, 60, 200};

// What the keys parted by `gap` at `split` do: a pause of 120 ms after Esc
// leaves Esc a key of its own, and after ESC [ the sequence cut short.
std::vector<Step> StepsOf(const Key& key, long gap) {
    if (gap < 50 || key.split == 0 || key.bytes[0] != '\x1b') return key.steps;
    std::vector<Step> steps;
    steps.push_back(key.split == 1 ? Step{Op::kClear, ""} : Step{Op::kIgnored, ""});
    for (std::size_t i = key.split; i < key.bytes.size(); ++i) {
        steps.push_back({Op::kCharacter, std::string(1, key.bytes[i])});
    }
    return steps;
}

// The model's entry after the first keys, as the editor must show it.
struct Expected {
    std::size_t line = 0;
    std::vector<std::string> characters;
    std::size_t cursor = 0;
};

struct Run {
    Model model;
    std::vector<std::size_t> boundaries;  // key bytes taken after each key
    std::vector<Expected> after;          // the entry after each key
    std::vector<std::string> lines;
    bool ended = false;  // the model's input ended with a Ctrl+D
    // Where the current entry starts on the screen, and its prompt.
    long start_row = 0;
    int start_column = 0;
    long prompt_row = 0;
    int prompt_length = 0;
    std::size_t line = 0;
    bool unsure = false;
    bool start_pending = false;  // the entry starts after a full row, a wrap pending
};
Run run;

void Apply(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (run.ended) return;
        const auto outcome = run.model.Apply(step.op, step.character);
        if (outcome == console80::editing::Outcome::kDone) {
            run.lines.push_back(run.model.Text());
            run.model.Start();
        } else if (outcome == console80::editing::Outcome::kEnded) {
            run.ended = true;
        }
    }
}

void NoteKey(std::size_t bytes_so_far) {
    if (run.ended && !run.after.empty() && run.after.back().line == run.lines.size()) return;
    Expected expected;
    expected.line = run.lines.size();
    for (const auto& c : run.model.characters)
        expected.characters.push_back(c.bytes == " " ? "" : c.bytes);
    expected.cursor = run.model.cursor;
    run.boundaries.push_back(bytes_so_far);
    run.after.push_back(expected);
}

std::string Where(long row, int column) {
    fake_terminal::Screen& s = The().screen;
    std::string text;
    for (int c = 0; c < s.width; ++c)
        text += s.At(row, c).empty() ? std::string(".") : s.At(row, c);
    return std::to_string(row) + "," + std::to_string(column) + " (the row: " + text + ")";
}

// The prompt in its place, the entry from its start, the rest of its last row
// blank, the cursor at the edit point.
void CheckScreen() {
    fake_terminal::Terminal& t = The();
    const auto found = std::lower_bound(run.boundaries.begin(), run.boundaries.end(), t.next_key);
    if (found == run.boundaries.end() || *found != t.next_key) return;  // within a key
    const std::size_t k = static_cast<std::size_t>(found - run.boundaries.begin());
    const Expected& e = run.after[k];
    if (e.line != run.line || run.unsure) return;  // the key's line break is yet to come
    fake_terminal::Screen& s = t.screen;
    const int w = s.width;
    for (int c = 0; c < run.prompt_length && c < w; ++c) {
        if (s.At(run.prompt_row, c) != "P")
            Fail("the prompt is overwritten at " + Where(run.prompt_row, c));
    }
    const long first = static_cast<long>(run.start_row) * w + run.start_column;
    for (std::size_t i = 0; i < e.characters.size(); ++i) {
        const long cell = first + static_cast<long>(i);
        if (s.At(cell / w, static_cast<int>(cell % w)) != e.characters[i]) {
            Fail("the entry's character " + std::to_string(i) + " [" + e.characters[i] +
                 "] is not at " + Where(cell / w, static_cast<int>(cell % w)) + " but [" +
                 s.At(cell / w, static_cast<int>(cell % w)) + "]");
        }
    }
    const long end = first + static_cast<long>(e.characters.size());
    for (long cell = end; cell % w != 0 || cell == end; ++cell) {
        if (cell % w == 0 && cell != first) break;
        if (!s.At(cell / w, static_cast<int>(cell % w)).empty())
            Fail("a stale cell after the entry at " + Where(cell / w, static_cast<int>(cell % w)));
        if (cell % w == w - 1) break;
    }
    const long at = first + static_cast<long>(e.cursor);
    const bool there = s.row == at / w && s.column == at % w && !s.pending;
    const bool pending_there = at % w == 0 && s.pending && s.row == at / w - 1 && s.column == w - 1;
    if (!there && !pending_there) {
        Fail("the cursor is at " + Where(s.row, s.column) + ", not at the edit point " +
             Where(at / w, static_cast<int>(at % w)));
    }
}

void StartAtCursor() {
    const fake_terminal::Screen& s = The().screen;
    run.start_row = s.row;
    run.start_pending = s.pending;
    run.start_column = s.pending ? s.width : s.column;
    if (run.start_column >= s.width) {
        ++run.start_row;
        run.start_column = 0;
    }
}

void AfterSignal(Signal signal) {
    // A terminal that keeps its rows cuts them at a narrower width: an entry
    // that started beyond it is out of the model's reach until the next line.
    // One that started after a full row stands after its last column, once
    // wider, for the terminal, and at the next row's start for the model.
    if (signal == Signal::kResize &&
        (run.start_column >= The().screen.width || run.start_pending)) {
        run.unsure = true;
    }
    if (signal == Signal::kStop) {
        StartAtCursor();
        run.prompt_length = 0;  // the entry goes on below, without it
    }
}

// A stop leaves the cursor at column 0 below all that the entry drew, for
// the shell's lines.
void CheckLeft() {
    fake_terminal::Screen& s = The().screen;
    if (s.column != 0 || s.pending)
        Fail("a stop leaves the cursor at column " + std::to_string(s.column));
    for (long r = s.row; r < static_cast<long>(s.rows.size()); ++r) {
        for (int c = 0; c < s.width; ++c) {
            if (!s.At(r, c).empty())
                Fail("a stop leaves the cursor above the entry's " + Where(r, c));
        }
    }
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool More() const { return at < size; }
    std::uint8_t Next() { return at < size ? data[at++] : 0; }
};

void Schedule(Reader& in) {
    fake_terminal::Terminal& t = The();
    long moment = 0;
    long last_key_at = 0;
    // Keys typed before the read began, the NUL of a Ctrl+D among them.
    const int typed_ahead = in.Next() % 6;
    for (int i = 0; i < typed_ahead; ++i) {
        const std::uint8_t b = in.Next();
        const unsigned char byte = b % 5 == 0 ? 0 : static_cast<unsigned char>('a' + b % 26);
        t.keys.push_back({0, byte});
        Apply({byte == 0 ? Step{Op::kDeleteOrEnd, ""}
                         : Step{Op::kCharacter, std::string(1, static_cast<char>(byte))}});
    }
    NoteKey(t.keys.size());
    moment = 1;
    while (in.More() && !run.ended) {
        const std::uint8_t what = in.Next();
        const std::uint8_t arg = in.Next();
        switch (what % 8) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4: {
                const Key& key = kKeys[arg % kKeys.size()];
                const long gap = key.split == 0 ? 0 : kGaps[(what >> 3) % 3];
                last_key_at = moment;
                for (std::size_t i = 0; i < key.bytes.size(); ++i) {
                    if (i == key.split && i > 0) moment += gap;
                    t.keys.push_back({moment, static_cast<unsigned char>(key.bytes[i])});
                }
                const std::vector<Step> steps = StepsOf(key, gap);
                // A lone Esc needs a pause after it; the next key comes later.
                long pause = kPauses[(what >> 5) % 4];
                if (gap >= 50 && key.split == 1 && key.bytes.size() == 1) pause = 120;
                Apply(steps);
                NoteKey(t.keys.size());
                moment += pause;
                break;
            }
            case 5: {
                fake_terminal::SignalAt signal;
                signal.signal = static_cast<Signal>(arg % 7);
                signal.restarts = (arg >> 3) & 1;
                signal.width = 20 + (arg >> 4) * 3;
                // Within a key, or at its end; signals of one moment are met
                // together.
                signal.at = (what >> 3) & 1 ? last_key_at + 10 : moment;
                if (!t.signals.empty() && signal.at < t.signals.back().at) {
                    signal.at = t.signals.back().at;
                }
                t.signals.push_back(signal);
                break;
            }
            case 6: {
                // A lone Esc: the pause after it is part of the key.
                last_key_at = moment;
                t.keys.push_back({moment, 0x1b});
                Apply({{Op::kClear, ""}});
                NoteKey(t.keys.size());
                moment += 120 + arg;
                break;
            }
            case 7: moment += arg * 4; break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    const int width = 20 + in.Next() % 41;
    const int prompt_length = in.Next() % 12;
    const std::uint8_t answers = in.Next();
    fake_terminal::Reset(width);
    fake_terminal::Terminal& t = The();
    t.answers = answers % 3 != 0;
    t.answer_delay = answers % 3 == 2 ? 100 : 0;
    run = Run{};
    run.model.Start();
    terminal::DropKeysAhead();
    console80::editing::ClearHistory();
    Schedule(in);
    t.on_blocking_read = CheckScreen;
    t.on_handler_text = StartAtCursor;
    t.on_signal = AfterSignal;
    t.on_left = CheckLeft;

    // What was typed ahead the terminal echoed where the cursor stood then,
    // before the program wrote its prompt.
    std::string echo;
    for (const auto& key : t.keys) {
        if (key.at == 0 && key.byte != 0) echo += static_cast<char>(key.byte);
    }
    fake_terminal::Show(echo);
    fake_terminal::ProgramWrites("\r\n");
    for (;;) {
        run.prompt_row = t.screen.row;
        run.prompt_length = prompt_length;
        fake_terminal::ProgramWrites(std::string(static_cast<std::size_t>(prompt_length), 'P'));
        StartAtCursor();
        run.unsure = false;
        const std::size_t lines_before = t.lines.size();
        const bool took = terminal::TakeEditedLine(0);
        if (t.mode != console80::platform::line_mode || !t.entered_editing_mode)
            Fail("the mode found is not put back");
        const int leaving_before = t.leaving_writes;
        posix::LeaveEditedEntry();
        if (t.leaving_writes != leaving_before)
            Fail("the bytes that leave the entry are still armed after the read");
        if (!t.held.empty()) Fail("a handler's text is still held");
        if (!took) {
            if (t.lines.size() != lines_before) Fail("a line presented for a read that ended");
            if (run.line < run.lines.size())
                Fail("the read ended before the line [" + run.lines[run.line] + "]");
            break;
        }
        if (run.line >= run.lines.size())
            Fail("a line the keys do not make: [" + t.lines.back() + "]");
        if (t.lines.back() != run.lines[run.line]) {
            Fail("the line [" + t.lines.back() + "], not [" + run.lines[run.line] + "]");
        }
        if (t.screen.column != 0 || t.screen.pending)
            Fail("the cursor is not at column 0 after the line");
        ++run.line;
    }
    return 0;
}
