// The conversation addtwo holds once and addthrice three times: two integers
// read at fixed places, then their sum.
#pragma once

#include <cstdint>

#include <console80/console.h>

namespace sum_conversation {

constexpr char first_prompt[] = "Enter an integer 1: ";
constexpr char second_prompt[] = "Enter an integer 2: ";
constexpr char sum_text[] = "The sum of the two integers is: ";
constexpr std::uint8_t prompt_column = 20;

inline std::int32_t first_value;
inline std::int32_t second_value;

// A rejected entry counts as the 0 that comes with it.
inline std::int32_t ReadEntry(std::uint8_t row, const char* prompt) {
    MoveCursor(row, prompt_column);
    PutText(prompt);
    const std::int32_t value = ReadSigned().value;
    PutNewline();
    return value;
}

// The sum wraps around in 32 bits, as the processor's addition does.
inline std::int32_t WrappingSum(std::int32_t first, std::int32_t second) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(first) +
                                     static_cast<std::uint32_t>(second));
}

// Prompts on rows 0 and 1, the sum on row 3; the cursor ends on row 4.
inline void AskForTwoAndShowTheirSum() {
    first_value = ReadEntry(0, first_prompt);
    second_value = ReadEntry(1, second_prompt);
    MoveCursor(3, prompt_column);
    PutText(sum_text);
    PutSigned(WrappingSum(first_value, second_value));
    PutNewline();
}

}  // namespace sum_conversation
