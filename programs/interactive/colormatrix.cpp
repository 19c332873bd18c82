// Writes "A" 256 times, each in an attribute of its own: every pair of 16
// foreground and 16 background colours once.
#include <cstdint>

#include <console80/console.h>

namespace {

std::uint32_t row_counter = 0;
std::uint32_t cell_counter = 0;

// The cell counter is the attribute itself: row r gets background r and its
// cell k foreground k.
std::uint32_t CellAttribute() { return cell_counter; }

}  // namespace

int main() {
    while (row_counter < 16) {
        for (int cell = 0; cell < 16; ++cell) {
            SetTextAttribute(CellAttribute());
            PutChar('A');
            ++cell_counter;
        }
        ++row_counter;
    }
    return 0;
}
