// Only the console's output operations live here, on the VGA screen: the
// bytes written at the cursor in the current attribute, the cursor's moves
// and the attribute. Both standard handles are the one console.

#include "platform/baremetal/internal.h"

namespace console80::platform {

HANDLE GetStdHandle(DWORD which) { return static_cast<HANDLE>(static_cast<std::int32_t>(which)); }

BOOL WriteConsoleA(HANDLE, const void* bytes, DWORD count, DWORD* written, void*) {
    baremetal::WriteBytes(static_cast<const char*>(bytes), count);
    if (written != nullptr) {
        *written = count;
    }
    return 1;
}

// A position past the screen's edge stops at the edge, as a terminal's does.
BOOL SetConsoleCursorPosition(HANDLE, COORD position) {
    baremetal::PlaceCursor(position.Y, position.X);
    return 1;
}

// The adapter shows the low 8 bits of an attribute, its colours; the console's
// other bits (underline, reverse) it has no cell bits for.
BOOL SetConsoleTextAttribute(HANDLE, WORD attribute) {
    baremetal::SetAttribute(static_cast<std::uint8_t>(attribute & 0xFFu));
    return 1;
}

}  // namespace console80::platform
