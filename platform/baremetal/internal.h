// What the bare-machine layer's files share: the processor's port and
// interrupt instructions, the screen as a terminal in VGA text memory, the
// keyboard's buffer, the timer and the debug port. Each file of the layer is
// one concern; this header holds no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace console80::platform::baremetal {

// The processor's own instructions.
inline void OutByte(std::uint16_t port, std::uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}
inline std::uint8_t InByte(std::uint16_t port) {
    std::uint8_t value = 0;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}
inline void DisableInterrupts() { asm volatile("cli" ::: "memory"); }
inline void EnableInterrupts() { asm volatile("sti" ::: "memory"); }
// Waits for the next interrupt with interrupts on; sti takes effect only
// after the hlt that follows it, so none comes in between unseen.
inline void AwaitInterrupt() { asm volatile("sti; hlt" ::: "memory"); }
[[noreturn]] inline void HaltForever() {
    for (;;) {
        asm volatile("cli; hlt" ::: "memory");
    }
}

// Interrupts off for a scope, as they were before after it.
class InterruptsHeld {
public:
    InterruptsHeld() { asm volatile("pushfl; popl %0; cli" : "=r"(flags_) : : "memory"); }
    ~InterruptsHeld() {
        if ((flags_ & 0x200u) != 0) {
            EnableInterrupts();
        }
    }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    std::uint32_t flags_ = 0;
};

// The start: descriptor tables and interrupt controllers (descriptors.cpp).
void SetUpInterrupts();
// The programmable interval timer at 1 kHz (timer.cpp).
void StartTimer();
void TimerInterrupt();
// Milliseconds since the timer started.
std::uint64_t Milliseconds();
// Waits until Milliseconds() reaches `deadline` or `stop` says so.
void WaitUntil(std::uint64_t deadline, bool (*stop)());

// The screen: 80 x 25 cells of VGA text memory, written as a terminal writes
// (screen.cpp). A character in the last column leaves the cursor there with a
// wrap pending; the next character goes to the next row, scrolling at the
// bottom.
inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;
void ClearForStart();
void WriteBytes(const char* bytes, std::size_t count);
void PlaceCursor(int row, int column);
void MoveCursorBy(int rows, int columns);
void SetCursorColumn(int column);
void EraseToEndOfRow();
// Blanks `count` cells from the cursor on, within its row; the cursor stays.
void EraseCells(int count);
void SetAttribute(std::uint8_t attribute);
struct CursorPlace {
    int row;
    int column;
    bool wrap_pending;
};
CursorPlace Cursor();
// The editor's drawing, escape sequences and text, as a terminal takes it
// (screen_sequences.cpp).
void DrawBytes(const char* bytes, std::size_t count);

// The PS/2 keyboard (keyboard.cpp): scan codes of set 1 turned into the bytes
// a terminal sends for each key, kept in order by the interrupt.
void StartKeyboard();
void KeyboardInterrupt();
bool HasKeyBytes();
// The next byte, -1 when none is there.
int TakeKeyByte();
void DropKeyBytes();
// Keys pressed so far (modifiers alone not counted).
std::uint32_t KeysPressed();

// The debug port (0xE9), where an emulator shows what a kernel writes and a
// real PC takes it for nothing (debug_port.cpp): a line when a read waits for
// a key with nothing typed ahead, and one at the end.
void ReportWaiting();
void ReportExit(unsigned exit_code);
void ReportFault(unsigned number, std::uint32_t address);

// The multiboot command line, kept at the start (command_line.cpp).
void KeepCommandLine(const char* text);

// The loader's multiboot information record, or null when the kernel was
// not started by a multiboot loader (start.cpp).
const std::uint32_t* LoaderRecord();

}  // namespace console80::platform::baremetal
