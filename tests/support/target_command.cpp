/*
 * Puts together the words that start a program, the build's emulator first, and joins words into
 * one quoted shell line.
 */
#include "target_command.h"

namespace test_support {

const std::vector<std::string>& EmulatorWords() {
    // The build gives the words as string literals, each followed by a comma.
    static const char* const words[] = {TARGET_EMULATOR_WORDS nullptr};
    // The closing nullptr keeps the array from being empty when the build gives no words; the end
    // minus one drops it again.
    static const std::vector<std::string> emulator(std::begin(words), std::end(words) - 1);
    return emulator;
}

std::vector<std::string> TargetCommand(const std::string& path,
                                       const std::vector<std::string>& args) {
    std::vector<std::string> command = EmulatorWords();
    command.push_back(path);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

std::string ShellCommand(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        line += '\'';
        for (const char c : word) {
            if (c == '\'') {
                // Closes the quotes, adds an escaped quote and opens them again: it's becomes
                // 'it'\''s'.
                line += "'\\''";
            } else {
                line += c;
            }
        }
        line += '\'';
    }
    return line;
}

}  // namespace test_support
