// What the input operations (input.cpp) and the line editor
// (line_editor.cpp) share: the keyboard's bytes as the editor reads them.
#pragma once

#include "platform/baremetal/internal.h"

namespace console80::platform::baremetal {

// The next byte typed, waiting up to wait_ms for it (for ever when negative,
// after telling the debug port), or -1 when none came.
int NextKeyByte(HANDLE input, int wait_ms);
// A byte taken past a key's end comes first in the next read.
void PutBackKeyByte(int byte);
// A line edited on the screen and presented as its characters and CR LF;
// false when Ctrl+D ended it empty.
bool TakeEditedLine(HANDLE input);

}  // namespace console80::platform::baremetal
