// Line and key input: one bounded line, one key without echo, a pause until an
// empty line. All three read through the console's own line editing and echo.
#include "console/internal.h"

using console80::internal::EnsureConsole;

using console80::platform::DWORD;

namespace {

constexpr std::uint32_t longest_request = 128;
// A request of longest_request characters and the CR LF that ends the line.
char line_buffer[longest_request + 2];
std::uint32_t last_read_count = 0;
DWORD saved_input_mode = 0;
char key_buffer = 0;

constexpr char too_long_message[] =
    "ReadString error: Cannot input string longer than 128 bytes.\r\n";
constexpr char pause_prompt[] = "Press [Enter] to continue...\r\n";

// The last two characters delivered are the line end, whatever they are; a
// delivery of fewer than two (the lone LF left of a line one too long, or the
// end of input) counts as an empty line.
std::uint32_t CharactersBeforeLineEnd(std::uint32_t delivered, std::uint32_t max_chars) {
    if (delivered < 2) {
        return 0;
    }
    const std::uint32_t characters = delivered - 2;
    return characters < max_chars ? characters : max_chars;
}

DWORD ReadConsoleLine(std::uint32_t requested) {
    DWORD delivered = 0;
    console80::platform::ReadConsoleA(console_state.input_handle, line_buffer, requested,
                                      &delivered, nullptr);
    last_read_count = delivered;
    return delivered;
}

}  // namespace

std::uint32_t ReadString(char* buffer, std::uint32_t max_chars) {
    EnsureConsole();
    if (max_chars > longest_request) {
        PutText(too_long_message);
        return 0;
    }
    const DWORD delivered = ReadConsoleLine(max_chars + 2);
    const std::uint32_t kept = CharactersBeforeLineEnd(delivered, max_chars);
    for (std::uint32_t i = 0; i < kept; ++i) {
        buffer[i] = line_buffer[i];
    }
    buffer[kept] = '\0';
    last_read_count = kept;
    return kept;
}

std::uint8_t ReadKeystroke() {
    EnsureConsole();
    const console80::platform::HANDLE input = console_state.input_handle;
    console80::platform::GetConsoleMode(input, &saved_input_mode);
    console80::platform::SetConsoleMode(input, 0);
    DWORD delivered = 0;
    console80::platform::ReadConsoleA(input, &key_buffer, 1, &delivered, nullptr);
    last_read_count = delivered;
    console80::platform::SetConsoleMode(input, saved_input_mode);
    // At the end of input there is no key; the buffer would still hold the last one.
    return delivered == 1 ? static_cast<std::uint8_t>(key_buffer) : 0;
}

void WaitForEnter() {
    EnsureConsole();
    PutText(pause_prompt);
    DWORD delivered = 0;
    // An empty line is its CR LF alone. Nothing delivered is the end of input:
    // reading again would only deliver nothing again, for ever.
    do {
        console80::platform::FlushConsoleInputBuffer(console_state.input_handle);
        delivered = ReadConsoleLine(longest_request);
    } while (delivered != 2 && delivered != 0);
}
