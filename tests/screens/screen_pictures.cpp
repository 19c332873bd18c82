// Takes the programs' screen pictures and writes them into a folder:
//   screen_pictures FOLDER [PROGRAM...]
// every program's pictures, or only those of the programs named.
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "program_pictures.h"

namespace {

// Checks each name on the command line against the scripts before a program runs or a file is
// written, then goes through the scripts in their own order, takes the wanted programs' pictures
// and prints each path once its file is written. Bad usage or an unknown name ends with 2, an
// exception on the way with 1, and the files written before it stay.
bool IsWanted(const std::string& program, const std::vector<std::string>& wanted) {
    if (wanted.empty()) return true;
    for (const std::string& name : wanted) {
        if (name == program) return true;
    }
    return false;
}

bool IsKnown(const std::string& name) {
    for (const screens::ProgramScript& script : screens::ProgramScripts()) {
        if (script.program == name) return true;
    }
    return false;
}

// The flush sends the buffered bytes out while a failure can still be reported; a stream that did
// not open fails the same check.
void Write(const std::filesystem::path& path, const std::string& contents) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << contents;
    if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " FOLDER [PROGRAM...]\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // With FOLDER alone both ends are argv + 2, so the list is empty and IsWanted accepts every
    // program.
    const std::vector<std::string> wanted(argv + 2, argv + argc);
    for (const std::string& name : wanted) {
        if (!IsKnown(name)) {
            std::cerr << "no pictures are taken of " << name << "\n";
            return 2;
        }
    }
    try {
        std::filesystem::create_directories(folder);
        for (const screens::ProgramScript& script : screens::ProgramScripts()) {
            if (!IsWanted(script.program, wanted)) continue;
            for (const screens::Picture& picture : screens::TakePictures(script)) {
                Write(folder / picture.file, picture.svg);
                std::cout << (folder / picture.file).string() << "\n";
            }
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
