// Prints one stored name four times, each in its own foreground colour.
#include <cstdint>

#include <console80/console.h>

namespace {

constexpr char name[] = "Morwenna T. Quillfeath";
// Red, blue, red + green, red + green + intensity; all on background 0.
constexpr std::uint32_t name_colours[] = {4, 1, 6, 14};

}  // namespace

int main() {
    for (const std::uint32_t colour : name_colours) {
        SetTextAttribute(colour);
        PutText(name);
        PutNewline();
        PutNewline();
    }
    return 0;
}
