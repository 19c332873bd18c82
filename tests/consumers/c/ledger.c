/* A C program on console80: a small ledger. It reads a title and amounts
   until an empty line, keeps a running total the way a 32-bit register would,
   and shows the total in every form the library writes. It ends with exit(),
   after which the library writes out what it still holds. */
#include <stdlib.h>

#include <console80/console.h>

enum { plain = 0x07, heading = 0x1E };

static void ShowLabel(const char* label) {
    SetTextAttribute(heading);
    PutText(label);
    SetTextAttribute(plain);
}

/* The digits of a text, as IsDecimalDigit sees them. */
static uint32_t CountDigits(const char* text) {
    uint32_t digits = 0;
    for (; *text != '\0'; ++text) {
        digits += IsDecimalDigit(*text) ? 1u : 0u;
    }
    return digits;
}

int main(void) {
    char title[40];
    ShowLabel("Title: ");
    ReadString(title, 32);
    TextTrimTail(title, ' ');
    TextToUpper(title);
    PutText("[");
    PutText(title);
    PutText("], ");
    PutUnsigned(TextLength(title));
    PutText(" characters, ");
    PutUnsigned(CountDigits(title));
    PutText(" digits");
    PutNewline();

    uint32_t total = 0;
    uint32_t entries = 0;
    for (;;) {
        ShowLabel("Amount: ");
        const SignedInput amount = ReadSigned();
        if (!amount.valid) {
            continue;
        }
        if (amount.value == 0) {
            break;
        }
        total += (uint32_t)amount.value;
        ++entries;
    }

    ShowLabel("Entries: ");
    PutUnsigned(entries);
    PutNewline();
    ShowLabel("Total: ");
    PutSigned((int32_t)total);
    PutText(" = ");
    PutHex32(total);
    PutChar('h');
    PutNewline();
    ShowLabel("Bits: ");
    PutBinary32(total);
    PutNewline();
    PutText("Low byte: ");
    PutHex8(total);
    PutText(", top digit: ");
    PutChar(HexDigitChar(total >> 28));
    PutNewline();

    RegisterSnapshot registers = {0};
    registers.EAX = total;
    registers.ECX = entries;
    registers.EFL = 0x202;
    ShowRegisters(registers);
    ShowMemory(0x00404000, 2, 4, &registers);
    ShowMemory(0x00404000, TextLength(title), 1, title);

    char copy[40];
    TextCopy(title, copy);
    PutText(TextCompare(copy, title) == 0 ? "The copy is the title." : "The copy differs!");
    PutNewline();
    PutText("Console initialised: ");
    PutUnsigned(console_state.initialised);
    PutNewline();
    exit(0);
}
