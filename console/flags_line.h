// The end of the flags line that both register dumps show, the 32-bit one
// after EFL and the 64-bit one after RFL.
#pragma once

#include <cstdint>

#include <console80/console.h>

namespace console80::internal {

// Each source has its own copy (internal linkage), so that a program with
// one dump holds the line's code inside it as though written there.
namespace {

inline void PutFlag(const char* label, std::uint32_t flags, unsigned bit) {
    PutText(label);
    PutText(((flags >> bit) & 1u) != 0 ? "1" : "0");
}

// Puts the four flags a dump shows, "  CF=1  SF=0  ZF=1  OF=0" for example,
// and ends the line.
inline void PutFlagsLineEnd(std::uint32_t flags) {
    // Shown in this order, not in the order of their bits 0, 7, 6 and 11.
    PutFlag("  CF=", flags, 0);
    PutFlag("  SF=", flags, 7);
    PutFlag("  ZF=", flags, 6);
    PutFlag("  OF=", flags, 11);
    PutText("\r\n");
}

}  // namespace

}  // namespace console80::internal
