// The POSIX editor's decision after a resize, in the process: an entry typed
// into the portable editor and drawn on a screen, then a new width, and what
// each of the measured terminals does with its rows (tests/fuzz/
// resize_models.h): where it puts its cursor, what it says it is, where the
// entry's first cell then stands. The decision (platform/posix/
// entry_resize.cpp), with the question about the terminal where the answer
// asks for it, must redraw the entry from its first cell, never from a cell
// before it (earlier output), erase every row the old entry still holds, and
// take a rewrap that pushed the start above the screen as drawn; the cursor
// never stands below the entry's last row, which the bytes that leave the
// entry before an end or a stop (entry_leaving.cpp) count on.
//
// And rxvt's screen made lower (tests/fuzz/resize_models.h), at the new width
// or the old: the entry is left as it is only where the cut took no row of
// it, drawn again in its place only where the cursor stands on its own row,
// and otherwise from a row of its own below.
//
// Input: the old width, the prompt's column, the new width, the terminal,
// how many characters the entry has (from 0 to 1023), how many Left keys
// take the edit point back from its end, the screen's height and the
// prompt's row on it, the lower screen's height.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/editing/line_editing.h"
#include "tests/fuzz/padded_input.h"
#include "tests/fuzz/resize_models.h"

namespace {

namespace editing = console80::editing;
using resize_models::Model;

void KeepNothing(const char*, std::size_t) {}

[[noreturn]] void Mismatch(const std::string& what, Model model, int old_width, int start,
                           int width, long length, long left) {
    std::fprintf(stderr,
                 "mismatch on %s: %s (width %d, prompt to %d, new width %d, %ld characters, %ld "
                 "Left)\n",
                 resize_models::NameOf(model), what.c_str(), old_width, start, width, length, left);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* given, std::size_t given_size) {
    const PaddedInput<10> padded(given, given_size);
    const std::uint8_t* data = padded.data();
    const int old_width = 1 + data[0] % 160;
    const int start = data[1] % (old_width + 1);
    // One column tells nothing by the cursor's column, every cell is in it;
    // at two, kitty's column on and a cursor held after a full row are one.
    const int width = 3 + data[2] % 158;
    const auto model = static_cast<Model>(data[3] % static_cast<int>(Model::kCount));
    const long length = (data[4] | (data[5] << 8)) % 1024;
    const long left = data[6] % (length + 1);

    editing::Settings settings;
    editing::ClearHistory();
    editing::Begin(settings, start, old_width, KeepNothing);
    for (long i = 0; i < length; ++i) {
        editing::KeyPress key;
        key.edit = editing::Edit::kInsert;
        key.bytes[0] = static_cast<unsigned char>('a' + i % 26);
        key.length = 1;
        editing::Apply(key);
    }
    for (long i = 0; i < left; ++i) editing::Apply(editing::KeyPress{editing::Edit::kLeft});
    editing::Draw();

    resize_models::Before before;
    before.rows = editing::WhereDrawn();
    const auto fail = [&](const std::string& what) {
        Mismatch(what, model, old_width, start, width, length, left);
    };
    // What a handler writes before an end or a stop goes down from the cursor's row.
    if (before.rows.cursor_row > before.rows.last_row)
        fail("the cursor below the entry's last row");
    before.end = start + length;
    before.height = before.rows.last_row + 1 + data[7] % 40;
    before.prompt_row = data[8] % (before.height - before.rows.last_row);

    if (width != old_width) {
        const resize_models::After seen = resize_models::Observe(model, before, width);
        const resize_models::Redraw redraw = resize_models::RedrawOf(before, width, seen);
        const std::string fault = resize_models::Fault(before, width, seen, redraw);
        if (!fault.empty()) fail(fault);
    }

    const int height = 1 + static_cast<int>(data[9] % before.height);
    const int cut_width = (data[3] >> 3) & 1 ? width : old_width;
    const resize_models::Cut cut = resize_models::CutBelow(before, height, cut_width);
    const auto decision = console80::platform::posix::RowsAfterCut(before.rows, height, cut.answer,
                                                                   cut_width != old_width);
    const std::string cut_fault = resize_models::CutFault(cut, decision, cut_width != old_width);
    if (!cut_fault.empty())
        fail("rxvt's lower screen, " + std::to_string(height) + " rows: " + cut_fault);
    return 0;
}
