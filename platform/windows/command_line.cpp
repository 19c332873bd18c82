// Only the Windows command line lives here: the system's own text of it, the
// program as it was started followed by its arguments.

#include "platform/windows/internal.h"

namespace console80::platform {

const char* GetCommandLineA() { return ::GetCommandLineA(); }

}  // namespace console80::platform
