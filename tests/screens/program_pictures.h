// The pictures of the programs' screens: each program runs once on an 80 x 25
// pseudo-terminal with the input the README gives it, and its screen is drawn
// at its end and at the moments its script names.
#pragma once

#include <string>
#include <vector>

namespace screens {

// The screen while the program waits in one of its reads of the terminal.
struct ReadMoment {
    std::string picture;  // file name without ".svg"
    std::string what;     // the picture's title after the program's name
    int read = 0;         // 0 for the first read
};

// The screen the moment a letter appears on it for the count-th time: the
// program goes on meanwhile, so this moment is cut from its output afterwards.
struct LetterMoment {
    std::string picture;
    std::string what;
    char letter = 0;
    int count = 0;
};

struct ProgramScript {
    std::string program;
    // Typed one item per read, each once the program waits in it; "\r" is Enter.
    std::vector<std::string> typed;
    // Runs the program under a clock stopped at one fixed instant (in UTC), so
    // that whatever it draws from the clock is the same on every run.
    bool fixed_clock = false;
    std::vector<ReadMoment> reads;
    std::vector<LetterMoment> letters;
};

// One script per program, in the README's order.
const std::vector<ProgramScript>& ProgramScripts();

struct Picture {
    std::string file;  // "NAME.svg"
    std::string svg;
};

// The program's final screen as "PROGRAM.svg", then its moments. Throws when
// the program does not hold its script or does not end with exit code 0.
std::vector<Picture> TakePictures(const ProgramScript& script);

// Every file TakePictures gives for every script.
std::vector<std::string> PictureFiles();

}  // namespace screens
