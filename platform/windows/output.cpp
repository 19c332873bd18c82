// Only Windows console output lives here: the standard handles and the write.
// The cursor and the attribute live in terminal_text.cpp.
//
// On a console the write is the console's own. Output that is not a console (a
// file or a pipe) refuses every console call; there the same bytes go out with
// WriteFile, exactly as written, as the POSIX layer writes them to a file.

#include "platform/windows/internal.h"

namespace console80::platform {
namespace windows {
namespace {

// Writes every byte, continuing after partial writes; a write that fails for
// good (a closed handle, a full disk, the reader gone) drops the rest.
DWORD WriteAll(HANDLE output, const char* bytes, DWORD count) {
    DWORD total = 0;
    while (total < count) {
        ::DWORD done = 0;
        if (!::WriteFile(output, bytes + total, count - total, &done, nullptr) || done == 0) {
            break;
        }
        total += done;
    }
    return total;
}

}  // namespace

bool IsConsole(HANDLE handle) {
    ::DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace windows

HANDLE GetStdHandle(DWORD which) { return ::GetStdHandle(which); }

BOOL WriteConsoleA(HANDLE output, const void* bytes, DWORD count, DWORD* written, void* reserved) {
    if (::WriteConsoleA(output, bytes, count, written, reserved)) {
        return 1;
    }
    if (windows::IsConsole(output)) {
        return 0;
    }
    const DWORD total = windows::WriteAll(output, static_cast<const char*>(bytes), count);
    if (written != nullptr) {
        *written = total;
    }
    return total == count;
}

}  // namespace console80::platform
