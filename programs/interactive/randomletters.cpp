// Writes 20 lines of ten pseudo-random capital letters and an empty line.
#include <cstdint>

#include <console80/console.h>

namespace {

constexpr char heading[] =
    "Generating 20 random strings between of Blocks consisting of ten capital letters: \r\n";
constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int line_count = 20;
constexpr int letters_per_line = 10;
// Draws 0 to 24: 'Z' is never written, and the fixed output rests on this range.
constexpr std::uint32_t letter_range = 25;

}  // namespace

int main() {
    PutText(heading);
    for (int line = 0; line < line_count; ++line) {
        for (int i = 0; i < letters_per_line; ++i) {
            PutChar(letters[RandBelow(letter_range)]);
        }
        PutNewline();
    }
    PutNewline();
    return 0;
}
