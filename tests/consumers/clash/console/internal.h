// This project's own console/internal.h, where console80 keeps an inner header of
// the same path: console80 must never take this one for its own.
#error "console80 included its parent's console/internal.h"
