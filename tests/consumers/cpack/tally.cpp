/*
 * Writes the labelled count through console80, whose header callers of tally.h don't need.
 */
#include "tally.h"

#include <console80/console.h>

void ShowTally(std::uint32_t count) {
    PutText("tally: ");
    PutUnsigned(count);
    PutNewline();
}
