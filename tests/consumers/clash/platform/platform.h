// This program's own platform header, found before any other: console80's
// header must neither include it nor be confused by it.
#pragma once

namespace platform {

inline const char* Name() { return "a platform of its own"; }

}  // namespace platform
