// The recording double's other keyboard: standard input under the platform
// layer's own delivery (platform/delivery.h) and line editor
// (platform/editing/line_editing.h), as on a POSIX pipe or terminal, in the process.
// Link fake_platform.cpp with fake_delivery.cpp instead of fake_input.cpp.
//
// Only the two raw operations that delivery needs, ReadSome and WaitReadable,
// are fakes: they read bytes that arrive at set moments of a fake clock, so
// that pauses are part of the input. The clock moves on only while a read
// waits: to the moment the next byte arrives, or by the whole wait when none
// comes within it. A read takes what has arrived (at most read_limit bytes),
// and waits when nothing has. The input ends at the end of the schedule.
//
// From a pipe, lines are read as the layer reads a script (each echoed through
// WriteConsoleA) and keys as its bytes, LF as Enter. From a terminal, a line
// read is edited by the layer's line editor, starting at the screen's cursor,
// its drawing kept apart from the screen (EditorDrawing) and its finished
// entry echoed onto the screen as the console shows it; a key read decodes
// the terminal's keys, and a flush discards the bytes that have arrived.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/editing/line_editing.h"
#include "tests/support/fake_platform.h"

namespace fake {

enum class InputKind { kPipe, kTerminal };

struct InputSetup {
    InputKind kind = InputKind::kPipe;
    // A pipe gives at most this many bytes per read; 0 for all that arrived.
    std::size_t read_limit = 0;
    // A terminal's editing characters and character set.
    console80::editing::Settings settings;
};

// Starts the input afresh: nothing scheduled, the clock at 0, line mode, and
// nothing taken in by the layer. Reset() does it with the default setup.
void UseInput(const InputSetup& setup);
// Bytes that arrive at the schedule's current moment.
void Arrive(std::string_view bytes);
// The bytes scheduled after this arrive `milliseconds` later.
void Pause(long milliseconds);
// The fake clock: milliseconds since the input started.
long Now();
// How many scheduled bytes the layer has not read yet.
std::size_t BytesUnread();
// Everything the line editor drew since the input started.
const std::string& EditorDrawing();

}  // namespace fake
