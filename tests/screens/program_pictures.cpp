/*
 * Runs scripted console programs in a pseudo-terminal, types their input and draws chosen screens
 * as SVG pictures. One table of scripts drives both the runs and the list of file names, so the
 * names can be had without running a program. A screen at a read is taken live, before that read's
 * input is typed; a screen at a letter's appearance is rebuilt after the exit by replaying the raw
 * output. A run that does not exit with 0, or a letter that appears too few times, throws and
 * yields no pictures.
 */
#include "program_pictures.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "pty_session.h"
#include "screen_svg.h"

namespace screens {
namespace {

using namespace std::chrono_literals;

// randomplaces takes about 30 s by itself; a loaded machine may take longer.
constexpr auto kRunTimeout = 120s;

// The instant the fixed clock stands at. faketime's own format without "@"
// freezes it there, so that two readings never differ.
constexpr std::string_view kFixedInstant = "2000-01-01 12:00:00";

std::string File(const std::string& picture) { return picture + ".svg"; }

// The first element is the executable and the rest are its arguments, so the result is never
// empty.
std::vector<std::string> CommandLine(const ProgramScript& script) {
    const std::string path = e2e::ProgramPath(script.program);
    if (!script.fixed_clock) return {path};
    // env finds faketime on the PATH; without it the run ends with 127 and
    // env's message on the screen.
    return {"/usr/bin/env", "TZ=UTC0", "faketime", "-f", std::string(kFixedInstant), path};
}

int CountCells(const e2e::ScreenSnapshot& screen, char letter) {
    int count = 0;
    for (const auto& row : screen.cells) {
        count += static_cast<int>(std::count_if(row.begin(), row.end(), [&](const e2e::Cell& cell) {
            return cell.text == std::string(1, letter);
        }));
    }
    return count;
}

// Replays the output byte run by byte run: a letter has appeared when writing
// its byte adds a cell that holds it (the same byte ending an escape sequence
// adds none).
e2e::ScreenSnapshot ScreenAtAppearance(const std::string& output, const LetterMoment& moment) {
    e2e::ScreenReplay replay;
    // The replay has taken the bytes before this offset. Each pass writes up to the next letter,
    // then the letter's byte alone, so the two counts differ by that byte's effect only.
    std::size_t written = 0;
    int seen = 0;
    for (std::size_t at = output.find(moment.letter); at != std::string::npos;
         at = output.find(moment.letter, at + 1)) {
        replay.Write(std::string_view(output).substr(written, at - written));
        const int before = CountCells(replay.Screen(), moment.letter);
        replay.Write(std::string_view(output).substr(at, 1));
        written = at + 1;
        e2e::ScreenSnapshot screen = replay.Screen();
        // A letter written over a cell that already holds it leaves the count as it was and is not
        // an appearance.
        if (CountCells(screen, moment.letter) > before && ++seen == moment.count) return screen;
    }
    throw std::runtime_error(moment.picture + ": the letter appeared only " + std::to_string(seen) +
                             " times");
}

Picture Draw(const ProgramScript& script, const std::string& picture, const std::string& what,
             const e2e::ScreenSnapshot& screen) {
    // The words follow the program's name, as in "addthrice at its first pause"; only the
    // picture's name makes the file name.
    return {File(picture), ScreenSvg(screen, script.program + " " + what)};
}

}  // namespace

const std::vector<ProgramScript>& ProgramScripts() {
    // Each typed entry answers one wait for input, in order, and a read moment's index counts
    // those entries from 0.
    static const std::vector<ProgramScript> scripts = {
        {.program = "colorname"},
        {.program = "colormatrix"},
        {.program = "carryflags"},
        {.program = "incdec"},
        {.program = "expression"},
        {.program = "offsetloads"},
        {.program = "arraysum"},
        {.program = "stringcopy"},
        {.program = "addtwo", .typed = {"12\r", "-5\r"}},
        {.program = "addthrice",
         .typed = {"12\r", "-5\r", "\r", "-10\r", "4\r", "\r", "7\r", "35\r", "\r"},
         .reads = {{.picture = "addthrice-pause", .what = "at its first pause", .read = 2}}},
        {.program = "readten",
         .typed = {"1\r", "-2\r", "3\r", "\r", "45\r", "-6\r", "7\r", "8\r", "9\r", "10\r"}},
        {.program = "randomints",
         .typed = {"\r"},
         .fixed_clock = true,
         .reads = {{.picture = "randomints-wait", .what = "waiting for Enter", .read = 0}}},
        {.program = "randomletters", .fixed_clock = true},
        {.program = "randomplaces",
         .fixed_clock = true,
         .letters = {{.picture = "randomplaces-middle",
                      .what = "as its letter appears for the 50th time",
                      .letter = 'A',
                      .count = 50}}},
    };
    return scripts;
}

std::vector<Picture> TakePictures(const ProgramScript& script) {
    const std::vector<std::string> command = CommandLine(script);
    e2e::PtySession session(command.front(), {command.begin() + 1, command.end()});
    std::vector<Picture> moments;
    for (int read = 0; read < static_cast<int>(script.typed.size()); ++read) {
        session.WaitForInput();
        // Drawn before typing, since the input can change the screen: for addthrice, read 2 shows
        // the screen after "12" and "-5" were entered, with the third entry still untyped. An
        // index past the last typed entry gives no picture.
        for (const ReadMoment& moment : script.reads) {
            if (moment.read == read) {
                moments.push_back(Draw(script, moment.picture, moment.what, session.Screen()));
            }
        }
        session.Type(script.typed[read]);
    }
    const e2e::ExitStatus status = session.WaitForExit(kRunTimeout);
    if (status != e2e::ExitStatus::Exited(0)) {
        std::ostringstream reason;
        reason << script.program << " ended with " << status << "; the screen:\n"
               << e2e::RenderScreen(session.Screen());
        throw std::runtime_error(reason.str());
    }
    for (const LetterMoment& moment : script.letters) {
        moments.push_back(Draw(script, moment.picture, moment.what,
                               ScreenAtAppearance(session.RawOutput(), moment)));
    }
    // The end picture comes first, then the read moments, then the letter moments.
    std::vector<Picture> pictures = {Draw(script, script.program, "at its end", session.Screen())};
    pictures.insert(pictures.end(), moments.begin(), moments.end());
    return pictures;
}

// Names must stay in step with what TakePictures draws: a new kind of moment has to be added in
// both.
std::vector<std::string> PictureFiles() {
    std::vector<std::string> files;
    for (const ProgramScript& script : ProgramScripts()) {
        files.push_back(File(script.program));
        for (const ReadMoment& moment : script.reads) files.push_back(File(moment.picture));
        for (const LetterMoment& moment : script.letters) files.push_back(File(moment.picture));
    }
    return files;
}

}  // namespace screens
