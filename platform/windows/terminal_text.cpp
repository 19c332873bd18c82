// Only the console's cursor and attribute live here: the console itself draws
// the text, so nothing is translated and no sequence is written. The write
// lives in output.cpp.
//
// Output that is not a console refuses both calls, which then write nothing,
// as the POSIX layer writes no sequence to a file.

#include "platform/windows/internal.h"

namespace console80::platform {

BOOL SetConsoleCursorPosition(HANDLE output, COORD position) {
    return ::SetConsoleCursorPosition(output, ::COORD{position.X, position.Y});
}

BOOL SetConsoleTextAttribute(HANDLE output, WORD attribute) {
    return ::SetConsoleTextAttribute(output, attribute);
}

}  // namespace console80::platform
