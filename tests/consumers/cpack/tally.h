// A library of this project's own, on console80.
#pragma once

#include <cstdint>

// Writes "tally: " and the count, then a line break.
void ShowTally(std::uint32_t count);
