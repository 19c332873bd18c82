// How a test starts a program of this build: through the build's emulator
// when it has one (another processor's programs under qemu-user, Windows
// programs under Wine), directly otherwise.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// The emulator's command words; empty when the build's programs run here directly.
const std::vector<std::string>& EmulatorWords();

// The argument vector that starts `path` with `args`: the emulator's words,
// then `path`, then `args`. Its first word is an absolute path.
std::vector<std::string> TargetCommand(const std::string& path,
                                       const std::vector<std::string>& args = {});

// The words as one /bin/sh command line, each quoted.
std::string ShellCommand(const std::vector<std::string>& words);

}  // namespace test_support
