// Only the writing of a control sequence's numbers lives here: ESC [, a count
// in decimal, a final byte. Every layer that sends one (the terminal's cursor
// and colour, the line editor's moves, the way below an entry) writes it
// through these, so that a count is spelt one way everywhere.
#pragma once

#include <cstddef>

namespace console80::platform {

// Room for ESC [, the digits of any count and the final byte.
inline constexpr std::size_t control_sequence_room = 24;

// The decimal digits of `value` at `out`, most significant first; gives how
// many.
inline std::size_t PutDecimal(char* out, unsigned long value) {
    char digits[20];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = digits[count - 1 - i];
    }
    return count;
}

// How a count of 1 is spelt: written out, or left out, which a terminal takes
// for 1 all the same.
enum class One { kWritten, kLeftOut };

// ESC [ count final at `out` (control_sequence_room bytes); gives its length.
inline std::size_t PutControlSequence(char* out, unsigned long count, char final,
                                      One one = One::kWritten) {
    std::size_t length = 0;
    out[length++] = '\x1b';
    out[length++] = '[';
    if (count != 1 || one == One::kWritten) {
        length += PutDecimal(out + length, count);
    }
    out[length++] = final;
    return length;
}

// A move of the cursor by `count` rows or columns (final 'A', 'B', 'C' or
// 'D'), at `out`: nothing when it is not a move at all. Gives its length.
inline std::size_t PutMove(char* out, long count, char final) {
    return count > 0 ? PutControlSequence(out, static_cast<unsigned long>(count), final) : 0;
}

}  // namespace console80::platform
