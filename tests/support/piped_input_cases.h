// What a read delivers and what is echoed when standard input is a file or a
// pipe: one table for every platform layer, so that a piped run gives the same
// bytes on each. A case is a script, the steps a child process takes on it,
// and what each read delivered and the child wrote to standard output.
#pragma once

#include <string>
#include <vector>

#include <console80/console.h>
#include "platform/platform.h"

namespace piped_input {

using console80::platform::DWORD;

// One thing the child does; every read's delivery is reported back, and so is
// a point where the child is ready for the next keys.
struct Step {
    enum Kind {
        kRead,
        kFlush,
        kMode,
        kReadKeystroke,
        kWaitForEnter,
        kReady,
        kAttribute,
        kText,
        kCall
    } kind;
    DWORD number = 0;  // characters requested, the mode, or the attribute
    const char* text = nullptr;
    void (*call)(int report_fd) = nullptr;  // taken by the caller, which has the report
};
inline Step Read(DWORD requested) { return {Step::kRead, requested}; }
inline Step Flush() { return {Step::kFlush}; }
inline Step Mode(DWORD mode) { return {Step::kMode, mode}; }
inline Step Keystroke() { return {Step::kReadKeystroke}; }
inline Step Pause() { return {Step::kWaitForEnter}; }
inline Step Ready() { return {Step::kReady}; }
inline Step Attribute(DWORD attribute) { return {Step::kAttribute, attribute}; }
inline Step Text(const char* text) { return {Step::kText, 0, text}; }
// The program's own code between the library's calls.
inline Step Call(void (*call)(int report_fd)) { return {Step::kCall, 0, nullptr, call}; }

// Takes one step on standard input; true with what was delivered for a read.
inline bool TakeStep(const Step& step, std::string& delivery) {
    const console80::platform::HANDLE input =
        console80::platform::GetStdHandle(console80::platform::STD_INPUT_HANDLE);
    static char buffer[1 << 16];
    DWORD delivered = 0;
    switch (step.kind) {
        case Step::kRead:
            console80::platform::ReadConsoleA(input, buffer, step.number, &delivered, nullptr);
            delivery.assign(buffer, delivered);
            return true;
        case Step::kFlush: console80::platform::FlushConsoleInputBuffer(input); return false;
        case Step::kMode: console80::platform::SetConsoleMode(input, step.number); return false;
        case Step::kReadKeystroke:
            delivery.assign(1, static_cast<char>(ReadKeystroke()));
            return true;
        case Step::kWaitForEnter: WaitForEnter(); return false;
        case Step::kAttribute: SetTextAttribute(step.number); return false;
        case Step::kText: PutText(step.text); return false;
        case Step::kReady:
        case Step::kCall: return false;
    }
    return false;
}

inline std::string Repeat(char c, std::size_t count) { return std::string(count, c); }

struct LineCase {
    const char* what;
    std::string input;
    std::vector<Step> steps;
    std::vector<std::string> deliveries;
    std::string echo;
};

inline std::vector<LineCase> LineCases() {
    const std::string x4095 = Repeat('x', 4095);
    return {
        {"two lines, then the end",
         "12\n-5\n",
         {Read(82), Read(82), Read(82)},
         {"12\r\n", "-5\r\n", ""},
         "12\r\n-5\r\n"},
        {"cut at the count, the rest at once",
         "hello world\n",
         {Read(5), Read(5), Read(5)},
         {"hello", " worl", "d\r\n"},
         "hello world\r\n"},
        {"a rest larger than the next count",
         "abcdef\n",
         {Read(2), Read(82), Read(82)},
         {"ab", "cdef\r\n", ""},
         "abcdef\r\n"},
        {"empty lines", "\n\n", {Read(82), Read(82), Read(82)}, {"\r\n", "\r\n", ""}, "\r\n\r\n"},
        {"a last line without its line break",
         "abc",
         {Read(82), Read(82)},
         {"abc\r\n", ""},
         "abc\r\n"},
        {"nothing at all", "", {Read(82), Read(82)}, {"", ""}, ""},
        {"a count of 0 takes nothing in", "q\n", {Read(0), Read(82)}, {"", "q\r\n"}, "q\r\n"},
        {"bytes of any value",
         std::string("\0\x01\xff\r\x1b[A\n", 8),
         {Read(82)},
         {std::string("\0\x01\xff\r\x1b[A\r\n", 9)},
         std::string("\0\x01\xff\r\x1b[A\r\n", 9)},
        {"CR LF line ends",
         "12\r\n\r\n\r",
         {Read(82), Read(82), Read(82), Read(82)},
         {"12\r\n", "\r\n", "\r\r\n", ""},
         "12\r\n\r\n\r\r\n"},
        {"the longest line comes whole",
         x4095 + "\n",
         {Read(8192), Read(8192)},
         {x4095 + "\r\n", ""},
         x4095 + "\r\n"},
        {"a longer line comes in pieces",
         x4095 + "yz\n",
         {Read(8192), Read(8192), Read(8192)},
         {x4095 + "\r\n", "yz\r\n", ""},
         x4095 + "\r\nyz\r\n"},
        {"a flush drops only the pending rest",
         "abcdef\nnext\n",
         {Read(2), Flush(), Read(82)},
         {"ab", "next\r\n"},
         "abcdef\r\nnext\r\n"},
    };
}

inline std::vector<LineCase> KeyCases() {
    return {
        {"a key, then the script's Enter",
         "a\n",
         {Mode(0), Read(1), Read(1), Read(1)},
         {"a", "\r", ""},
         ""},
        {"an arrow key yields nothing", "\x1b[Ab", {Mode(0), Read(1)}, {"b"}, ""},
        {"a function key yields nothing", "\x1b[15~\x1bOPq", {Mode(0), Read(1)}, {"q"}, ""},
        {"Esc alone", "\x1b", {Mode(0), Read(1), Read(1)}, {"\x1b", ""}, ""},
        {"Alt with a key", "\x1bx", {Mode(0), Read(1)}, {"x"}, ""},
        {"one key per read", "xyz", {Mode(0), Read(8)}, {"x"}, ""},
        {"the pending rest comes first",
         "abc\n",
         {Read(2), Mode(0), Read(1), Read(1), Read(1), Read(1)},
         {"ab", "c", "\r", "\n", ""},
         "abc\r\n"},
        {"line reads again after the keys",
         "kline\n",
         {Mode(0), Read(1), Mode(7), Read(82)},
         {"k", "line\r\n"},
         "line\r\n"},
    };
}

// At the end of input nothing waits: a read delivers nothing, a key read gives
// 0, and WaitForEnter returns after its prompt.
inline LineCase EndOfInputCase() {
    return {"the end of input",
            "",
            {Read(82), Keystroke(), Pause(), Pause(), Keystroke()},
            {"", std::string(1, '\0'), std::string(1, '\0')},
            "Press [Enter] to continue...\r\nPress [Enter] to continue...\r\n"};
}

// WaitForEnter reads past lines with text, however long, up to an empty one.
inline LineCase WaitForEnterCase() {
    return {"WaitForEnter past lines with text",
            "x\n" + Repeat('y', 200) + "\n\nafter\n",
            {Pause(), Read(82)},
            {"after\r\n"},
            "Press [Enter] to continue...\r\nx\r\n" + Repeat('y', 200) + "\r\n\r\nafter\r\n"};
}

}  // namespace piped_input
