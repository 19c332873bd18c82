/*
 * Gives the tests one fixed terminal and locale, either as a list of environment entries or by
 * changing this process's own environment; both drop the same variables before setting TERM and
 * LANG.
 */
#include "test_environment.h"

#include <stdlib.h>
#include <unistd.h>

#include <string_view>

namespace test_support {
namespace {

bool IsTerminalVariable(std::string_view entry) {
    // Without an '=' find gives npos, and the whole entry is taken as the name.
    const std::string_view name = entry.substr(0, entry.find('='));
    return name == "TERM" || name == "COLUMNS" || name == "LINES" || name == "LANG" ||
           name == "LANGUAGE" || name.starts_with("LC_");
}

}  // namespace

std::vector<std::string> TestEnvironment() {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!IsTerminalVariable(*entry)) environment.emplace_back(*entry);
    }
    // The loop has dropped the caller's TERM and LANG, so neither name appears twice.
    environment.push_back(std::string("TERM=") + kTestTerm);
    environment.push_back(std::string("LANG=") + kTestLocale);
    return environment;
}

void UseTestEnvironment() {
    // The names first: unsetenv changes environ under the loop.
    std::vector<std::string> names;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        if (IsTerminalVariable(variable))
            names.emplace_back(variable.substr(0, variable.find('=')));
    }
    for (const std::string& name : names) ::unsetenv(name.c_str());
    ::setenv("TERM", kTestTerm, 1);
    ::setenv("LANG", kTestLocale, 1);
}

}  // namespace test_support
