// A small program on console80: a coloured menu, one key to choose, two
// integers and their sum, and the last sum in a register dump.
//
// Build it against an installed console80 with the CMakeLists.txt beside it,
// or in one line:  c++ main.cpp $(pkg-config --cflags --libs console80) -o menu
#include <cstdint>

#include <console80/console.h>

namespace {

constexpr std::uint32_t plain = 0x07;      // the terminal's own colours
constexpr std::uint32_t title = 0x1F;      // bright white on blue
constexpr std::uint32_t highlight = 0x0E;  // yellow
constexpr std::uint32_t warning = 0x0C;    // bright red

std::int32_t last_sum = 0;

void MenuLine(char key, const char* text) {
    PutText("  ");
    SetTextAttribute(highlight);
    PutChar(key);
    SetTextAttribute(plain);
    PutText("  ");
    PutText(text);
    PutNewline();
}

void ShowMenu() {
    SetTextAttribute(title);
    PutText(" console80 menu ");
    SetTextAttribute(plain);
    PutNewline();
    MenuLine('1', "add two integers");
    MenuLine('2', "show the last sum in a register dump");
    MenuLine('q', "quit");
    PutText("Your choice: ");
}

// ReadSigned has already said what was wrong with a bad entry; ask again.
std::int32_t AskInteger(const char* prompt) {
    for (;;) {
        PutText(prompt);
        const SignedInput input = ReadSigned();
        if (input.valid) {
            return input.value;
        }
    }
}

void AddTwoIntegers() {
    const std::int32_t first = AskInteger("First integer: ");
    const std::int32_t second = AskInteger("Second integer: ");
    // Wraps around as the processor's ADD does, instead of overflowing.
    last_sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(first) +
                                         static_cast<std::uint32_t>(second));
    PutText("Their sum: ");
    SetTextAttribute(highlight);
    PutSigned(last_sum);
    SetTextAttribute(plain);
    PutNewline();
    PutNewline();
}

void ShowLastSum() {
    RegisterSnapshot registers{};
    registers.EAX = static_cast<std::uint32_t>(last_sum);
    registers.EFL = 0x202;
    ShowRegisters(registers);
}

}  // namespace

int main() {
    for (;;) {
        ShowMenu();
        // No echo for a key: show the choice if it is printable.
        const std::uint8_t key = ReadKeystroke();
        if (key >= ' ' && key < 0x7F) {
            PutChar(static_cast<char>(key));
        }
        PutNewline();
        if (key == '1') {
            AddTwoIntegers();
        } else if (key == '2') {
            ShowLastSum();
        } else if (key == 'q' || key == 0) {  // 0: the input has ended
            return 0;
        } else {
            SetTextAttribute(warning);
            PutText("No such choice.");
            SetTextAttribute(plain);
            PutNewline();
            PutNewline();
        }
    }
}
