// Only the console's input operations live here, on the keyboard: line mode
// (the mode at start) edits each line on the screen (line_editor.cpp); mode 0
// reads one key. A read delivers at most what it asks for, and the rest stays
// pending for the next read of either kind (platform/delivery.cpp). Keys typed
// before a read, during a pause or while a line is edited stay, in order,
// until a read takes them or a flush drops them.

#include "platform/baremetal/input.h"
#include "platform/shared/delivery.h"

namespace console80::platform {
namespace baremetal {
namespace {

DWORD console_mode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
int held_back = -1;

bool TakeInput(HANDLE input) {
    if ((console_mode & ENABLE_LINE_INPUT) != 0) {
        return TakeEditedLine(input);
    }
    return delivery::TakeKey(input, NextKeyByte);
}

bool KeyWaits() { return held_back >= 0 || HasKeyBytes(); }

}  // namespace

int NextKeyByte(HANDLE, int wait_ms) {
    if (!KeyWaits()) {
        if (wait_ms < 0) {
            ReportWaiting();
            WaitUntil(~std::uint64_t{0}, KeyWaits);
        } else {
            WaitUntil(Milliseconds() + static_cast<unsigned>(wait_ms), KeyWaits);
        }
    }
    if (held_back >= 0) {
        const int byte = held_back;
        held_back = -1;
        return byte;
    }
    return TakeKeyByte();
}

void PutBackKeyByte(int byte) { held_back = byte; }

}  // namespace baremetal

// The script reads of a file or pipe, which a bare machine has not, read the
// keyboard's bytes as they come.
namespace delivery {

std::size_t ReadSome(HANDLE input, char* bytes, std::size_t room) {
    std::size_t count = 0;
    while (count < room) {
        const int byte = baremetal::NextKeyByte(input, count == 0 ? -1 : 0);
        if (byte < 0) {
            break;
        }
        bytes[count++] = static_cast<char>(byte);
    }
    return count;
}

bool WaitReadable(HANDLE input, int wait_ms) {
    const int byte = baremetal::NextKeyByte(input, wait_ms);
    if (byte < 0) {
        return false;
    }
    baremetal::PutBackKeyByte(byte);
    return true;
}

}  // namespace delivery

BOOL ReadConsoleA(HANDLE input, void* buffer, DWORD requested, DWORD* delivered, void*) {
    const DWORD count = delivery::Deliver(input, buffer, requested, baremetal::TakeInput);
    if (delivered != nullptr) {
        *delivered = count;
    }
    return 1;
}

BOOL GetConsoleMode(HANDLE, DWORD* mode) {
    *mode = baremetal::console_mode;
    return 1;
}

BOOL SetConsoleMode(HANDLE, DWORD mode) {
    baremetal::console_mode = mode;
    return 1;
}

BOOL FlushConsoleInputBuffer(HANDLE) {
    delivery::DropPending();
    baremetal::held_back = -1;
    baremetal::DropKeyBytes();
    return 1;
}

}  // namespace console80::platform
