// Only the debug port lives here: port 0xE9, which QEMU (-debugcon) and Bochs
// show as a console of their own and a real PC takes for nothing. A kernel's
// harness reads from it when the program waits for a key ("wait N", N the keys
// pressed so far), how it ended ("exit N") or the processor exception that
// stopped it ("fault N at EIP"). An exception is also shown on the screen's
// bottom row.

#include <cstdint>

#include "platform/baremetal/internal.h"

namespace console80::platform::baremetal {
namespace {

constexpr std::uint16_t debug_port = 0xE9;

void Send(const char* text) {
    for (; *text != '\0'; ++text) {
        OutByte(debug_port, static_cast<std::uint8_t>(*text));
    }
}

// Decimal, or 8 hexadecimal digits.
struct Number {
    char digits[11];
    Number(std::uint32_t value, bool hexadecimal) {
        char reversed[10];
        unsigned count = 0;
        const unsigned base = hexadecimal ? 16 : 10;
        do {
            reversed[count++] = "0123456789ABCDEF"[value % base];
            value /= base;
        } while (value != 0 || (hexadecimal && count < 8));
        for (unsigned i = 0; i < count; ++i) {
            digits[i] = reversed[count - 1 - i];
        }
        digits[count] = '\0';
    }
};

void SendLine(const char* what, std::uint32_t value) {
    Send(what);
    Send(Number(value, false).digits);
    Send("\n");
}

}  // namespace

void ReportWaiting() { SendLine("wait ", KeysPressed()); }

void ReportExit(unsigned exit_code) { SendLine("exit ", exit_code); }

void ReportFault(unsigned number, std::uint32_t address) {
    const Number code(number, false);
    const Number where(address, true);
    Send("fault ");
    Send(code.digits);
    Send(" at ");
    Send(where.digits);
    Send("\n");
    SetAttribute(0x4F);
    PlaceCursor(screen_rows - 1, 0);
    EraseToEndOfRow();
    constexpr char text[] = "Processor exception ";
    WriteBytes(text, sizeof text - 1);
    WriteBytes(code.digits, __builtin_strlen(code.digits));
    WriteBytes(" at EIP=", 8);
    WriteBytes(where.digits, 8);
}

}  // namespace console80::platform::baremetal
