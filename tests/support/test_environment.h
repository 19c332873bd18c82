// The terminal every test means, whatever the caller's: an xterm in a UTF-8
// locale named by LANG alone, with no COLUMNS or LINES to stand in for the
// terminal's own size. A test that means another terminal sets it for its
// child; none takes the caller's TERM, locale or size by chance.
#pragma once

#include <string>
#include <vector>

namespace test_support {

inline constexpr char kTestTerm[] = "xterm";
inline constexpr char kTestLocale[] = "C.UTF-8";

// This process's environment, with the caller's terminal variables (TERM,
// COLUMNS, LINES, LANG, LANGUAGE and every LC_ one) replaced by the tests'
// own. The rest (PATH, the sanitizers' options, CI) is kept.
std::vector<std::string> TestEnvironment();

// Makes this process's own environment the tests' one, for the children it
// forks without an exec, and for the code under test that reads it in-process.
void UseTestEnvironment();

}  // namespace test_support
