// Console state, text output, cursor, attribute and pause.
#include <array>

#include "console/internal.h"

using console80::internal::EnsureConsole;

using console80::platform::COORD;
using console80::platform::DWORD;

ConsoleState console_state{};

namespace {

// The count word every write reports into; nothing reads it.
DWORD chars_written = 0;

// 80 columns x 25 rows of blanks, written in one call.
constexpr DWORD blank_count = 80 * 25;
constexpr auto blank_block = [] {
    std::array<char, blank_count> blanks{};
    blanks.fill(' ');
    return blanks;
}();

constexpr COORD home_position{0, 0};

}  // namespace

void InitConsole() {
    console_state.input_handle =
        console80::platform::GetStdHandle(console80::platform::STD_INPUT_HANDLE);
    console_state.output_handle =
        console80::platform::GetStdHandle(console80::platform::STD_OUTPUT_HANDLE);
    console_state.initialised = 1;
}

void PutText(const char* text) {
    EnsureConsole();
    console80::platform::WriteConsoleA(console_state.output_handle, text, TextLength(text),
                                       &chars_written, nullptr);
}

void PutNewline() {
    EnsureConsole();
    PutText("\r\n");
}

// The cell lives for the call only: a signal handler's PutChar during this one
// must not change the byte this one writes.
void PutChar(char character) {
    EnsureConsole();
    const char cell = character;
    console80::platform::WriteConsoleA(console_state.output_handle, &cell, 1, &chars_written,
                                       nullptr);
}

void ClearScreen() {
    EnsureConsole();
    console80::platform::SetConsoleCursorPosition(console_state.output_handle, home_position);
    console80::platform::WriteConsoleA(console_state.output_handle, blank_block.data(), blank_count,
                                       &chars_written, nullptr);
    console80::platform::SetConsoleCursorPosition(console_state.output_handle, home_position);
}

void MoveCursor(std::uint8_t row, std::uint8_t column) {
    EnsureConsole();
    const COORD position{static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
    console80::platform::SetConsoleCursorPosition(console_state.output_handle, position);
}

void SetTextAttribute(std::uint32_t attribute) {
    console_state.output_handle =
        console80::platform::GetStdHandle(console80::platform::STD_OUTPUT_HANDLE);
    console80::platform::SetConsoleTextAttribute(
        console_state.output_handle, static_cast<console80::platform::WORD>(attribute & 0xFFFFu));
}

void PauseMs(std::uint32_t milliseconds) { console80::platform::Sleep(milliseconds); }
