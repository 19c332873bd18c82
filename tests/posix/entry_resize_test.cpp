// The POSIX editor's decision after a resize (platform/posix/entry_resize.cpp)
// against what the terminals did: each scene of tests/terminals/fixtures/
// resize/ whose first resize changes the width, with the terminal's answer
// about its cursor and about itself as measured, must redraw the entry from
// the row the terminal shows its prompt on (or take the rewrap as drawn
// where the terminal pushed that row above the screen), and erase every row
// the terminal still shows of it. And the same against the table of models
// that the resize fuzzer runs (tests/fuzz/resize_models.h), on a few entries.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/resize_models.h"

namespace {

namespace posix = console80::platform::posix;
namespace terminal = console80::platform::terminal;
using resize_models::After;
using resize_models::Before;

// The bytes of a fixture's "wrote" and "identity" lines: C-string octal
// escapes.
std::string FromWritten(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

terminal::TerminalIdentity IdentityOf(const std::string& answer) {
    terminal::TerminalIdentity identity;
    if (answer.rfind("\x1b[>", 0) != 0) return identity;
    identity.answered = true;
    identity.kind = static_cast<unsigned>(std::stoul(answer.substr(3)));
    const std::size_t semicolon = answer.find(';');
    if (semicolon != std::string::npos)
        identity.version = static_cast<unsigned>(std::stoul(answer.substr(semicolon + 1)));
    return identity;
}

struct Scene {
    std::string terminal;
    std::string name;
    int width = 0;
    std::string wrote;
    int new_width = 0;
    terminal::CursorReport answer{-1, -1};
    std::vector<std::string> shown;
    terminal::TerminalIdentity identity;
};

std::vector<Scene> FirstResizes() {
    std::vector<Scene> scenes;
    DIR* folder = opendir(CONSOLE80_RESIZE_FIXTURES_DIR);
    if (folder == nullptr) return scenes;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".txt") names.push_back(name);
    }
    closedir(folder);
    for (const std::string& file : names) {
        std::ifstream in(std::string(CONSOLE80_RESIZE_FIXTURES_DIR) + "/" + file);
        terminal::TerminalIdentity identity;
        Scene scene;
        std::string line;
        bool first_resize = false;
        while (std::getline(in, line)) {
            if (line.rfind("identity ", 0) == 0) {
                identity = IdentityOf(FromWritten(line.substr(9)));
            } else if (line.rfind("scene ", 0) == 0) {
                scene = Scene{};
                scene.terminal = file.substr(0, file.size() - 4);
                scene.name = line.substr(6);
                scene.identity = identity;
                first_resize = false;
            } else if (line.rfind("width ", 0) == 0) {
                scene.width = std::stoi(line.substr(6));
            } else if (line.rfind("wrote ", 0) == 0) {
                scene.wrote = FromWritten(line.substr(6));
            } else if (line.rfind("resize ", 0) == 0) {
                first_resize = scene.new_width == 0;
                if (first_resize) scene.new_width = std::stoi(line.substr(7));
            } else if (first_resize && line.rfind("answer ", 0) == 0) {
                int row = 0;
                int column = 0;
                if (std::sscanf(line.c_str(), "answer %d %d", &row, &column) == 2)
                    scene.answer = {row - 1, column - 1};
            } else if (first_resize && line.rfind("shown ", 0) == 0) {
                first_resize = false;
                if (scene.new_width != scene.width) scenes.push_back(scene);
            } else if (first_resize && !line.empty() && line.back() == '|') {
                scene.shown.push_back(line.substr(0, line.size() - 1));
            }
        }
    }
    return scenes;
}

// The entry a scene wrote: "> " and a run of one letter on the row after the
// command's output, the cursor at its end or moved up and to a column.
Before BeforeOf(const Scene& scene) {
    Before before;
    const std::size_t prompt = scene.wrote.find("> ");
    long row = 0;
    for (std::size_t at = scene.wrote.find('\n'); at < prompt; at = scene.wrote.find('\n', at + 1))
        ++row;
    before.prompt_row = row;
    const std::size_t moves = scene.wrote.find('\x1b', prompt);
    const long length =
        static_cast<long>((moves == std::string::npos ? scene.wrote.size() : moves) - prompt - 2);
    auto& rows = before.rows;
    rows.width = scene.width;
    rows.start = 2;
    before.end = 2 + length;
    long cell = before.end;
    int up = 0;
    int column = 0;
    if (moves != std::string::npos &&
        std::sscanf(scene.wrote.c_str() + moves, "\x1b[%dA\x1b[%dG", &up, &column) == 2) {
        cell = (cell / scene.width - up) * scene.width + column - 1;
    }
    rows.last_row = (before.end - 1) / scene.width;
    if (cell == before.end && cell % scene.width == 0) {
        rows.cursor_row = cell / scene.width - 1;
        rows.cursor_column = scene.width - 1;
        rows.wrap_pending = true;
    } else {
        rows.cursor_row = cell / scene.width;
        rows.cursor_column = static_cast<int>(cell % scene.width);
    }
    before.height = 25;
    return before;
}

// Where the terminal shows the entry now: the row its prompt is on (above
// the screen when none is), the last row that shows a letter of it.
After AfterOf(const Scene& scene, const Before& before) {
    After after;
    after.answer = scene.answer;
    after.identity = scene.identity;
    after.start_row = -1;
    const char letter = scene.wrote[before.end - 1 + scene.wrote.find("> ")];
    for (std::size_t r = 0; r < scene.shown.size(); ++r) {
        if (after.start_row < 0 && scene.shown[r].rfind("> ", 0) == 0)
            after.start_row = static_cast<long>(r);
        if (scene.shown[r].find(letter) != std::string::npos) after.last_row = static_cast<long>(r);
    }
    after.start_column = 2;
    return after;
}

TEST(EntryResizeTest, EachMeasuredTerminalHasTheEntryRedrawnFromItsPromptsRow) {
    const std::vector<Scene> scenes = FirstResizes();
    ASSERT_GE(scenes.size(), 30u) << "the fixtures of " << CONSOLE80_RESIZE_FIXTURES_DIR;
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.terminal + ": " + scene.name + ", to " +
                     std::to_string(scene.new_width));
        const Before before = BeforeOf(scene);
        const After after = AfterOf(scene, before);
        const resize_models::Redraw redraw =
            resize_models::RedrawOf(before, scene.new_width, after);
        EXPECT_EQ(resize_models::Fault(before, scene.new_width, after, redraw), "");
    }
}

TEST(EntryResizeTest, EachModelHasTheEntryRedrawnFromItsFirstCell) {
    struct Case {
        int old_width;
        int start;
        long length;
        long cursor;  // from the entry's start
        int width;
    };
    const Case cases[] = {
        {50, 2, 120, 120, 34}, {50, 2, 120, 2, 34},  {50, 2, 120, 60, 70}, {50, 2, 98, 98, 49},
        {50, 2, 98, 98, 51},   {80, 40, 30, 30, 30}, {50, 50, 60, 60, 25}, {40, 10, 70, 30, 20},
    };
    for (int m = 0; m < static_cast<int>(resize_models::Model::kCount); ++m) {
        const auto model = static_cast<resize_models::Model>(m);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(resize_models::NameOf(model)) + ", from " +
                         std::to_string(c.old_width) + " to " + std::to_string(c.width) +
                         ", cursor at " + std::to_string(c.cursor));
            Before before;
            auto& rows = before.rows;
            rows.width = c.old_width;
            rows.start = c.start;
            before.end = c.start + c.length;
            const long cell = c.start + c.cursor;
            rows.last_row = before.end > 0 ? (before.end - 1) / c.old_width : 0;
            rows.wrap_pending = cell == before.end && cell % c.old_width == 0 && cell > 0;
            rows.cursor_row = cell / c.old_width - (rows.wrap_pending ? 1 : 0);
            rows.cursor_column =
                rows.wrap_pending ? c.old_width - 1 : static_cast<int>(cell % c.old_width);
            before.prompt_row = 5;
            before.height = 25;
            const After after = resize_models::Observe(model, before, c.width);
            const resize_models::Redraw redraw = resize_models::RedrawOf(before, c.width, after);
            EXPECT_EQ(resize_models::Fault(before, c.width, after, redraw), "");
        }
    }
}

// rxvt's screen made lower, on entries around its new last row: the first
// case is the scene "the height alone, the entry on the bottom rows" of
// tests/terminals/fixtures/resize/rxvt-unicode.txt (answered at 8;13).
TEST(EntryResizeTest, ALowerScreenOfRxvtHasTheEntryItCutDrawnAgain) {
    struct Case {
        long prompt_row;
        long length;  // after a prompt of 2 on 50 columns
        long left;    // the cursor this far back from the end
        int height;   // from 12 rows
        int width;
        posix::CutRows decision;
    };
    const Case cases[] = {
        {9, 60, 0, 8, 50, posix::CutRows::kBelow},
        {2, 60, 0, 8, 50, posix::CutRows::kUntouched},
        {2, 60, 0, 8, 40, posix::CutRows::kInPlace},
        {5, 60, 0, 8, 50, posix::CutRows::kUntouched},
        {4, 120, 70, 7, 50, posix::CutRows::kUntouched},
        {4, 120, 100, 6, 50, posix::CutRows::kInPlace},
        {3, 120, 100, 5, 50, posix::CutRows::kInPlace},
        {5, 120, 0, 8, 50, posix::CutRows::kBelow},
        {7, 10, 0, 8, 50, posix::CutRows::kBelow},
        {0, 200, 150, 3, 50, posix::CutRows::kInPlace},
        {11, 10, 0, 1, 50, posix::CutRows::kBelow},
        {1, 98, 0, 8, 50, posix::CutRows::kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("the prompt on row " + std::to_string(c.prompt_row) + ", " +
                     std::to_string(c.length) + " characters, " + std::to_string(c.left) +
                     " back, to " + std::to_string(c.height) + " rows of " +
                     std::to_string(c.width));
        Before before;
        auto& rows = before.rows;
        rows.width = 50;
        rows.start = 2;
        before.end = 2 + c.length;
        const long cell = before.end - c.left;
        rows.last_row = (before.end - 1) / 50;
        rows.wrap_pending = c.left == 0 && cell % 50 == 0;
        rows.cursor_row = cell / 50 - (rows.wrap_pending ? 1 : 0);
        rows.cursor_column = rows.wrap_pending ? 49 : static_cast<int>(cell % 50);
        before.prompt_row = c.prompt_row;
        before.height = 12;
        const resize_models::Cut cut = resize_models::CutBelow(before, c.height, c.width);
        const posix::CutRows decision =
            posix::RowsAfterCut(rows, c.height, cut.answer, c.width != 50);
        EXPECT_EQ(decision, c.decision);
        EXPECT_EQ(resize_models::CutFault(cut, decision, c.width != 50), "");
    }
    // The fixture's answer, as the model gives it.
    Before scene;
    scene.rows.width = 50;
    scene.rows.start = 2;
    scene.end = 62;
    scene.rows.last_row = 1;
    scene.rows.cursor_row = 1;
    scene.rows.cursor_column = 12;
    scene.prompt_row = 9;
    const resize_models::Cut cut = resize_models::CutBelow(scene, 8, 50);
    EXPECT_EQ(cut.answer.row, 7);
    EXPECT_EQ(cut.answer.column, 12);
    // No answer, or no height: below, where nothing can be covered.
    EXPECT_EQ(posix::RowsAfterCut(scene.rows, 8, {-1, -1}, false), posix::CutRows::kBelow);
    EXPECT_EQ(posix::RowsAfterCut(scene.rows, 0, {3, 12}, false), posix::CutRows::kBelow);
}

TEST(EntryResizeTest, WhatATerminalSaysItIsNamesItsWay) {
    struct Case {
        unsigned kind;
        unsigned version;
        posix::ResizeWay way;
    };
    const Case cases[] = {
        {41, 379, posix::ResizeWay::kKeepsRows},
        {85, 95, posix::ResizeWay::kKeepsRows},
        {24, 279, posix::ResizeWay::kKeepsRows},
        {64, 0, posix::ResizeWay::kKeepsRows},
        {0, 100, posix::ResizeWay::kKeepsRows},
        {65, 7006, posix::ResizeWay::kRewraps},
        {0, 1700, posix::ResizeWay::kRewraps},
        {1, 4000, posix::ResizeWay::kRewraps},
        {84, 0, posix::ResizeWay::kRewraps},
        {83, 40900, posix::ResizeWay::kRewraps},
        {1, 115, posix::ResizeWay::kCursorToLinesStart},
        {77, 1, posix::ResizeWay::kUnknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(posix::ResizeWayOf(resize_models::Identity(c.kind, c.version)), c.way)
            << c.kind << ";" << c.version;
    }
    EXPECT_EQ(posix::ResizeWayOf(terminal::TerminalIdentity{}), posix::ResizeWay::kUnknown);
}

}  // namespace
