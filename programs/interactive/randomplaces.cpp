// Writes the letter A at 100 pseudo-random places of the top-left 10 x 10
// corner, each alone on a cleared screen for 300 ms.
#include <cstdint>

#include <console80/console.h>

namespace {

constexpr int placement_count = 100;
constexpr std::uint32_t place_range = 10;
constexpr char letter = 'A';
constexpr std::uint32_t pause_ms = 300;

}  // namespace

int main() {
    for (int placement = 0; placement < placement_count; ++placement) {
        ClearScreen();
        // The row is drawn before the column; swapping them changes every place.
        const auto row = static_cast<std::uint8_t>(RandBelow(place_range));
        const auto column = static_cast<std::uint8_t>(RandBelow(place_range));
        MoveCursor(row, column);
        PutChar(letter);
        PauseMs(pause_ms);
    }
    return 0;
}
