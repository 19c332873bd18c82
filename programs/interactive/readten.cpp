// Asks for ten integers, one below the other, then prints all ten in one run.
#include <cstdint>

#include <console80/console.h>

namespace {

constexpr char prompt[] = "Enter a signed integer: ";
constexpr std::int32_t integer_count = 10;

std::int32_t entries[integer_count];

// A rejected entry counts as the 0 that comes with it. A count of 0 or less
// reads nothing.
void ReadIntegers(std::int32_t* values, std::int32_t entry_count) {
    for (std::int32_t i = 0; i < entry_count; ++i) {
        PutText(prompt);
        values[i] = ReadSigned().value;
        PutNewline();
    }
}

}  // namespace

int main() {
    ClearScreen();
    ReadIntegers(entries, integer_count);
    // Each value's own sign sets it apart from the one before.
    for (const std::int32_t entry : entries) {
        PutSigned(entry);
    }
    PutNewline();
    return 0;
}
