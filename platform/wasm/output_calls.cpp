// Only the rule of one output call at a time lives here, for WASI. A WASI
// module has no signals: nothing runs while a call of the library is in
// progress, so no call ever interrupts another and nothing is ever held. The
// holds are there for the POSIX files that name them, and make their call.

#include "platform/terminal/internal.h"

namespace console80::platform::terminal {

OutputCall::OutputCall() : interrupts_(false), saved_errno_(errno) {}

OutputCall::~OutputCall() { errno = saved_errno_; }

void HoldText(int fd, const void* bytes, std::size_t count) { WriteText(fd, bytes, count); }

void HoldCursorMove(int fd, COORD position) { MoveTerminalCursor(fd, position); }

void HoldColour(int fd, WORD attribute) { SetTerminalColour(fd, attribute); }

}  // namespace console80::platform::terminal
