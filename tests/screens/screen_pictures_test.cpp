// Every program's pictures, taken afresh into a scratch folder, against the
// ones committed in docs/screens/: a change in what a program shows must come
// with its regenerated pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_pictures.h"
#include "pty_session.h"

namespace screens {
namespace {

// Runs each program's script through TakePictures, saves the resulting SVGs in the scratch folder
// and compares them byte for byte with the committed files of the same names. Two more tests guard
// the set itself: one that every name in SCREENS_PROGRAMS has a script, the other that the
// committed folder's file names are exactly those of PictureFiles(). The folders and the program
// list come from macros defined outside this code.
const std::filesystem::path kCommitted = SCREENS_COMMITTED_DIR;
const std::filesystem::path kScratch = SCREENS_SCRATCH_DIR;

// A file that cannot be opened reads as an empty string, so the caller checks that it exists
// first.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// ASSERT_TRUE returns from this function only: after a failed write the calling test still goes on
// to its comparison.
void WriteFile(const std::filesystem::path& path, const std::string& contents) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << contents;
    // Flushed here because a failed write in the stream's destructor would go unreported.
    ASSERT_TRUE(file.flush()) << "cannot write " << path;
}

// getline drops each newline, so a text gives the same lines with or without its last one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "line N", and the two versions of the first line that differs.
std::string FirstDifference(const std::string& committed, const std::string& taken) {
    const std::vector<std::string> old_lines = Lines(committed);
    const std::vector<std::string> new_lines = Lines(taken);
    const std::size_t common = std::min(old_lines.size(), new_lines.size());
    std::size_t line = 0;
    while (line < common && old_lines[line] == new_lines[line]) ++line;
    auto at = [line](const std::vector<std::string>& lines) {
        return line < lines.size() ? lines[line] : std::string("(the end of the file)");
    };
    return "line " + std::to_string(line + 1) + ":\n  committed:   " + at(old_lines) +
           "\n  regenerated: " + at(new_lines);
}

}  // namespace

// Test names and messages show a script by its program.
void PrintTo(const ProgramScript& script, std::ostream* out) { *out << script.program; }

namespace {

class ScreenPicturesTest : public e2e::PtyTest,
                           public ::testing::WithParamInterface<ProgramScript> {};

TEST_P(ScreenPicturesTest, MatchTheCommittedPictures) {
    std::filesystem::create_directories(kScratch);
    for (const Picture& picture : TakePictures(GetParam())) {
        const std::filesystem::path taken = kScratch / picture.file;
        const std::filesystem::path committed = kCommitted / picture.file;
        // Written before any check, so that the new picture is there to look at even when the test
        // fails.
        WriteFile(taken, picture.svg);
        if (!std::filesystem::exists(committed)) {
            ADD_FAILURE() << "docs/screens/" << picture.file << " is missing; tools/screens "
                          << GetParam().program << " writes it";
            continue;
        }
        const std::string old_svg = ReadFile(committed);
        // Compared with == inside EXPECT_TRUE, since EXPECT_EQ would print both whole pictures;
        // FirstDifference runs only on failure.
        EXPECT_TRUE(old_svg == picture.svg)
            << "docs/screens/" << picture.file << " differs from the picture regenerated in "
            << taken.string() << ", " << FirstDifference(old_svg, picture.svg) << "\ntools/screens "
            << GetParam().program << " regenerates it";
    }
}

// The program's name becomes part of the test's name, so it must be unique among the scripts and
// hold no character such as '-' or '.', which GoogleTest refuses there.
INSTANTIATE_TEST_SUITE_P(Programs, ScreenPicturesTest, ::testing::ValuesIn(ProgramScripts()),
                         [](const auto& info) { return info.param.program; });

TEST(ScreenPictureScriptsTest, CoverEveryProgram) {
    std::istringstream programs(SCREENS_PROGRAMS);
    for (std::string program; programs >> program;) {
        const auto& scripts = ProgramScripts();
        EXPECT_TRUE(
            std::any_of(scripts.begin(), scripts.end(),
                        [&](const ProgramScript& script) { return script.program == program; }))
            << program << " has no picture script";
    }
}

TEST(ScreenPictureScriptsTest, TheFolderHoldsOnlyTheirPictures) {
    std::vector<std::string> expected = PictureFiles();
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(kCommitted)) {
        found.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so both lists are sorted; duplicates stay, and a file name
    // expected twice fails too.
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected)
        << "docs/screens/ holds exactly the pictures that tools/screens writes";
}

}  // namespace
}  // namespace screens
