// How input reaches the library in the console's form, on every platform: a
// read delivers at most what it asks for and the rest of what was taken in
// stays pending for the next read; input that is not a console (a file or a
// pipe) is read as a script of lines and keys, each line echoed as the
// console would echo it. Each platform's input.cpp supplies the two raw
// operations on a handle that the script needs.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace console80::platform::delivery {

// Characters of the longest line a POSIX terminal's canonical mode holds (the
// line and its LF fill its 4096-byte buffer). Longer script lines arrive in
// pieces of this size, each a line of its own, on every platform alike.
inline constexpr std::size_t line_limit = 4095;

// Supplied by the platform: one read of at most `room` bytes, 0 at the end of
// input and on errors, which end the input just the same; and a wait of up to
// wait_ms (for ever when negative) for input, false when none came.
std::size_t ReadSome(HANDLE input, char* bytes, std::size_t room);
bool WaitReadable(HANDLE input, int wait_ms);

// A read of the console's kind: up to `requested` characters of the pending
// rest, taking input in with take_input (false at the end of input) when
// nothing is pending. Returns how many were delivered.
DWORD Deliver(HANDLE input, void* buffer, DWORD requested, bool (*take_input)(HANDLE input));
// Drops the pending rest; what the script has read ahead stays.
void DropPending();
// Forgets all input taken in, the script read ahead too: what a fresh
// standard input starts with.
void ForgetInput();
// Takes a line in as its characters followed by CR LF.
void PresentLine(const char* characters, std::size_t length);
// Takes a key in as its one character.
void PresentKey(unsigned char key);
// The pending rest as the next reads would deliver it: its bytes, and their
// count in `length`. For a look from outside, as a test's double takes.
const char* PendingBytes(std::size_t* length);

// The script's next line (or a piece of line_limit characters, or what is
// left before the end of input), presented and echoed; false at the end.
bool TakeScriptLine(HANDLE input);
// The script's next byte for a key read, its LF as the Enter key (13); -1
// when none comes within wait_ms or the input has ended.
int NextScriptByte(HANDLE input, int wait_ms);

// Takes one key in through next_byte: keys that yield no character arrive as
// escape sequences and are skipped, as the console skips them; Esc alone is
// 27 and Alt with a key gives the key. False at the end of input.
bool TakeKey(HANDLE input, int (*next_byte)(HANDLE input, int wait_ms));

// How a terminal's input is taken in: a line read in line mode, and the next
// byte of a key read (-1 when none comes within wait_ms).
struct TerminalInput {
    bool (*take_line)(HANDLE input);
    int (*next_byte)(HANDLE input, int wait_ms);
};
// Takes input in as the console mode asks, a line or a key: from a terminal
// through `terminal`, from anything else as its script. False at the end of
// input.
bool TakeInputIn(HANDLE input, DWORD mode, bool is_terminal, const TerminalInput& terminal);

}  // namespace console80::platform::delivery
