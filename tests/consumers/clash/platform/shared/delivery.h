// This project's own platform/shared/delivery.h, where console80 keeps an inner header of
// the same path: console80 must never take this one for its own.
#error "console80 included its parent's platform/shared/delivery.h"
