// This project's own platform/editing/line_editing.h, where console80 keeps an inner header of
// the same path: console80 must never take this one for its own.
#error "console80 included its parent's platform/editing/line_editing.h"
