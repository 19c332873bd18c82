// The terminals' ways with an entry's rows at a change of width, as
// tests/terminals/fixtures/resize/ measured them, for the tests of the POSIX
// editor's decision after a resize (platform/posix/entry_resize.cpp): where
// each puts its cursor and what it says it is when asked, where the entry's
// first cell then stands, and down to which row the old entry's cells are
// left.
//
// Rows are the screen's, from 0; cells of a line are counted from the start
// of the prompt's row. An entry whose start the new width cuts off (a prompt
// as wide as the row, or kept rows cut short) starts, for the redraw, at the
// start of the row below the prompt's.
#pragma once

#include <algorithm>
#include <string>

#include "platform/posix/internal.h"

namespace resize_models {

namespace posix = console80::platform::posix;
namespace terminal = console80::platform::terminal;

enum class Model {
    kKeepsRows,         // xterm, rxvt-unicode, mlterm, zutty: the cursor in its column
    kKeepsRowsUnnamed,  // st: the same, and no answer about itself
    kSilent,            // a terminal that keeps its rows and answers nothing
    kRewrapsHolding,    // VTE, alacritty: the cursor on its row, held on the last column
    kRewrapsPast,       // tmux: the same, answered past the last column
    kRewrapsToNextRow,  // GNU screen: at the start of the next row after a full one
    kRewrapsKitty,      // kitty: the prompt's row stays, the cursor one column on inside the line
    kKonsole,           // the cursor up to the prompt's row in its column, the rows to it dropped
    kCount,
};

inline const char* NameOf(Model model) {
    switch (model) {
        case Model::kKeepsRows: return "a terminal that keeps its rows (xterm)";
        case Model::kKeepsRowsUnnamed: return "one that keeps its rows and names nothing (st)";
        case Model::kSilent: return "one that answers nothing";
        case Model::kRewrapsHolding: return "one that rewraps, holding the cursor (VTE)";
        case Model::kRewrapsPast: return "one that rewraps, answering past the row (tmux)";
        case Model::kRewrapsToNextRow: return "one that rewraps to the next row (screen)";
        case Model::kRewrapsKitty: return "kitty";
        case Model::kKonsole: return "konsole";
        case Model::kCount: break;
    }
    return "?";
}

// The entry as drawn at the old width, where its prompt's row stands on a
// screen of `height` rows, and the cell just after its last character.
struct Before {
    console80::editing::DrawnRows rows;
    long end = 0;
    long prompt_row = 0;
    long height = 25;
};

struct After {
    terminal::CursorReport answer{-1, -1};
    terminal::TerminalIdentity identity;
    long start_row = 0;  // below 0: above the screen
    int start_column = 0;
    long last_row = 0;  // the last row that holds a cell of the old entry
};

inline long CursorCell(const console80::editing::DrawnRows& rows) {
    return rows.cursor_row * rows.width + rows.cursor_column + (rows.wrap_pending ? 1 : 0);
}

inline terminal::TerminalIdentity Identity(unsigned kind, unsigned version) {
    terminal::TerminalIdentity identity;
    identity.answered = true;
    identity.kind = kind;
    identity.version = version;
    return identity;
}

inline After Kept(const Before& b, int width) {
    const auto& rows = b.rows;
    After after;
    after.answer = {static_cast<int>(b.prompt_row + rows.cursor_row),
                    std::min(rows.cursor_column, width - 1)};
    const bool cut = rows.start >= rows.width || rows.start >= width;
    after.start_row = b.prompt_row + (cut ? 1 : 0);
    after.start_column = cut ? 0 : static_cast<int>(rows.start);
    after.last_row = b.prompt_row + rows.last_row;
    after.identity = Identity(41, 379);
    return after;
}

inline After Rewrapped(Model model, const Before& b, int width) {
    const long cell = CursorCell(b.rows);
    long row = cell / width;  // from the prompt's row
    int column = static_cast<int>(cell % width);
    if (cell == b.end && column == 0 && cell > 0) {
        if (model == Model::kRewrapsHolding) {
            row -= 1;
            column = width - 1;
        } else if (model == Model::kRewrapsPast) {
            row -= 1;
            column = width;
        }
    } else if (model == Model::kRewrapsKitty && cell < b.end && column + 1 < width) {
        ++column;
    }
    long prompt_row = 0;
    if (model == Model::kRewrapsKitty) {
        prompt_row = b.prompt_row - std::max(0L, b.prompt_row + row - (b.height - 1));
    } else {
        prompt_row = b.prompt_row + b.rows.cursor_row - row;
    }
    After after;
    after.answer = {static_cast<int>(prompt_row + row), column};
    after.start_row = prompt_row + b.rows.start / width;
    after.start_column = static_cast<int>(b.rows.start % width);
    after.last_row = prompt_row + (std::max(b.end, cell) - (b.end > 0 ? 1 : 0)) / width;
    switch (model) {
        case Model::kRewrapsHolding: after.identity = Identity(65, 7006); break;
        case Model::kRewrapsPast: after.identity = Identity(84, 0); break;
        case Model::kRewrapsToNextRow: after.identity = Identity(83, 40900); break;
        default: after.identity = Identity(1, 4000); break;
    }
    return after;
}

inline After Konsole(const Before& b, int width) {
    const auto& rows = b.rows;
    After after = Kept(b, width);
    after.identity = Identity(1, 115);
    if (rows.cursor_row > 0) {
        after.answer.row = static_cast<int>(b.prompt_row);
        after.last_row = b.prompt_row + rows.last_row - rows.cursor_row;
    }
    return after;
}

inline After Observe(Model model, const Before& b, int width) {
    switch (model) {
        case Model::kKeepsRows: return Kept(b, width);
        case Model::kKeepsRowsUnnamed: {
            After after = Kept(b, width);
            after.identity = {};
            return after;
        }
        case Model::kSilent: {
            After after = Kept(b, width);
            after.answer = {-1, -1};
            after.identity = {};
            return after;
        }
        case Model::kKonsole: return Konsole(b, width);
        default: return Rewrapped(model, b, width);
    }
}

// What the editor's redraw does after the decision: from which cell, and
// down to which row it erases (everything below: a very large row).
struct Redraw {
    bool laid_out_by_terminal = false;  // the terminal's rewrap taken as drawn
    long start_row = 0;
    int start_column = 0;
    long erased_to = 0;
    long cursor = 0;  // for the rewrap taken as drawn
};

inline Redraw RedrawOf(const Before& b, int width, const After& seen) {
    const auto& rows = b.rows;
    posix::ResizeWay way = posix::ResizeWay::kUnknown;
    if (posix::AnswerNeedsIdentity(rows, width, seen.answer)) {
        way = posix::ResizeWayOf(seen.identity);
    }
    const posix::ResizedRows resized = posix::RowsAfterResize(rows, width, seen.answer, way);
    Redraw redraw;
    // Without an answer the editor moves from where the cursor is.
    const long cursor_row =
        seen.answer.column < 0 ? b.prompt_row + rows.cursor_row : seen.answer.row;
    if (!resized.rewrapped) {
        const bool cut = rows.start >= rows.width || rows.start >= width;
        redraw.start_row = cursor_row - rows.cursor_row + (cut ? 1 : 0);
        redraw.start_column = cut ? 0 : static_cast<int>(rows.start);
        redraw.erased_to = cursor_row - rows.cursor_row + rows.last_row;
    } else if (resized.start_above_screen) {
        redraw.laid_out_by_terminal = true;
        redraw.cursor = resized.cursor;
    } else {
        redraw.start_row = resized.rows_up < 0 ? cursor_row + 1 : cursor_row - resized.rows_up;
        redraw.start_column = resized.rows_up < 0 ? 0 : resized.start_column;
        redraw.erased_to = 1L << 30;
    }
    return redraw;
}

// What is wrong with the redraw on the model terminal; empty when nothing.
inline std::string Fault(const Before& b, int width, const After& seen, const Redraw& redraw) {
    if (seen.start_row < 0) {
        if (!redraw.laid_out_by_terminal) return "a start above the screen taken for one in reach";
        const long cell = CursorCell(b.rows);
        if (redraw.cursor != cell - b.rows.start / width * width) return "the rewrap's cursor";
        return "";
    }
    if (redraw.laid_out_by_terminal) return "a start on the screen taken for one above it";
    if (redraw.start_row < seen.start_row ||
        (redraw.start_row == seen.start_row && redraw.start_column < seen.start_column))
        return "the redraw starts above the entry's first cell, on earlier output";
    if (redraw.start_row != seen.start_row || redraw.start_column != seen.start_column)
        return "the redraw starts elsewhere than the entry";
    // The entry drawn again covers its own rows too, up to the cell where the
    // same entry laid out at the same width ends.
    const long length = b.end - b.rows.start;
    const long drawn_to =
        redraw.start_row + (redraw.start_column + std::max(length, 1L) - 1) / width;
    if (std::max(redraw.erased_to, drawn_to) < seen.last_row)
        return "rows of the old entry left below the redraw";
    return "";
}

// rxvt's way with a screen made lower, to `height` rows (and maybe a new
// `width`, at which it keeps its rows): the top rows kept, those from
// `height` down cut, the cursor held on the last row in its column.
struct Cut {
    terminal::CursorReport answer{-1, -1};
    bool on_last_row = false;  // the cursor answered on the last row
    bool clamped = false;      // its row was cut: earlier output may stand under it
    bool entry_cut = false;    // a row of the entry was cut
};

inline Cut CutBelow(const Before& b, int height, int width) {
    const auto& rows = b.rows;
    const long cursor_row = b.prompt_row + rows.cursor_row;
    Cut cut;
    cut.clamped = cursor_row > height - 1;
    cut.entry_cut = b.prompt_row + rows.last_row > height - 1;
    cut.answer = {static_cast<int>(std::min<long>(cursor_row, height - 1)),
                  std::min(rows.cursor_column, width - 1)};
    cut.on_last_row = cut.answer.row == height - 1;
    return cut;
}

// What is wrong with the decision on it; empty when nothing. Where the
// cursor answers on the last row, nothing tells whether the cut moved it
// there: the entry is drawn below, a second time where it had stood whole.
inline std::string CutFault(const Cut& cut, posix::CutRows decision, bool width_changed) {
    switch (decision) {
        case posix::CutRows::kUntouched:
            if (cut.entry_cut || cut.clamped) return "rows of the entry left cut";
            if (width_changed) return "the entry left at the old width";
            return "";
        case posix::CutRows::kInPlace:
            if (cut.clamped) return "the redraw starts above the entry, on earlier output";
            return "";
        case posix::CutRows::kBelow:
            if (!cut.on_last_row) return "the entry drawn again below rows that hold it";
            return "";
    }
    return "?";
}

}  // namespace resize_models
