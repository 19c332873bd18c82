// Writes 50 pseudo-random signed integers on one line, waits for Enter and
// clears the screen.
#include <cstdint>

#include <console80/console.h>

namespace {

constexpr char heading[] = "Generating 50 random integers between -20 and +20:\r\n";
constexpr int values_per_group = 25;
constexpr std::uint32_t value_range = 21;  // 0 to 20

}  // namespace

int main() {
    PutText(heading);
    // No separator: the sign that PutSigned always writes divides the values.
    for (int i = 0; i < values_per_group; ++i) {
        PutSigned(static_cast<std::int32_t>(RandBelow(value_range)));
    }
    for (int i = 0; i < values_per_group; ++i) {
        PutSigned(static_cast<std::int32_t>(RandBelow(value_range)) - 20);
    }
    PutNewline();
    WaitForEnter();
    ClearScreen();
    return 0;
}
