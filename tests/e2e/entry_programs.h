// What the integer entry programs write, and the rows of their screens as the
// rendering shows them.
#pragma once

#include <string>

namespace e2e {
// In the tests' own unnamed namespace, where Cursor the function hides the
// snapshot's e2e::Cursor as it did when each test file had its own.
namespace {

// A row as the rendering shows it: trailing blanks trimmed.
std::string Row(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text + "|\n";
}
// addtwo and addthrice write from column 20.
std::string Indent(const std::string& text) { return std::string(20, ' ') + text; }
std::string Cursor(int row, int col) {
    return "cursor " + std::to_string(row) + "," + std::to_string(col) + "\n";
}

const std::string kFirst = "Enter an integer 1: ";
const std::string kSecond = "Enter an integer 2: ";
const std::string kSum = "The sum of the two integers is: ";
const std::string kPause = "Press [Enter] to continue...";
const std::string kPrompt = "Enter a signed integer: ";

}  // namespace
}  // namespace e2e
