// One call from a machine of set registers and flags (kept_call_fixture.S),
// for the tests of the calls that keep the caller's registers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/fake_platform.h"

namespace kept_call {

#if defined(__x86_64__)
using Word = std::uint64_t;
inline constexpr int registers = 16;
#else
using Word = std::uint32_t;
inline constexpr int registers = 8;
#endif
inline constexpr int flags_slot = registers;
// The architecture's order.
enum Register { EAX, EBX, ECX, EDX, ESI, EDI, EBP, ESP, R8, R9, R10, R11, R12, R13, R14, R15 };
inline const char* const names[16] = {"EAX", "EBX", "ECX", "EDX", "ESI", "EDI", "EBP", "ESP",
                                      "R8",  "R9",  "R10", "R11", "R12", "R13", "R14", "R15"};

// The flags word's bits.
inline constexpr Word CF = 0x0001, PF = 0x0004, AF = 0x0010, ZF = 0x0040, SF = 0x0080, DF = 0x0400,
                      OF = 0x0800;
inline constexpr Word status = CF | PF | AF | ZF | SF | OF;

}  // namespace kept_call

extern "C" {
extern kept_call::Word kept_call_before[kept_call::registers + 1];
extern kept_call::Word kept_call_after[kept_call::registers + 1];
// The stack pointer at the call, the flags word in force there, the return address.
extern kept_call::Word kept_call_at_call[3];
extern void (*kept_call_routine)(void);
extern kept_call::Word kept_call_misalign;
void RunKeptCall(void);
}

namespace kept_call {

struct Machine {
    const char* name;
    Word flags;             // what popf is given; bit 1 and IF are the processor's
    Word misalign;          // bytes below a 16-byte boundary at the call
    unsigned pattern_seed;  // distinct values for every register
};

// All six status flags set and clear, the direction flag set, and stacks of
// every alignment at the call.
inline const Machine machines[] = {
    {"status flags all set", status, 0, 1},
    {"status flags all clear", 0, 0, 2},
    {"direction flag set", DF | CF | ZF, 0, 3},
    {"direction and status flags set", DF | status, 8, 4},
    {"stack 4 below a boundary", SF | OF, 4, 5},
    {"stack 8 below a boundary", PF | AF, 8, 6},
    {"stack 12 below a boundary", status, 12, 7},
    {"stack at an odd address", CF, 1, 8},
    {"stack 7 below a boundary", DF, 7, 9},
};

inline Word Pattern(unsigned seed, int index) {
    // Each register's bytes differ from every other's, in both halves.
    const Word byte = static_cast<Word>((seed * 16 + static_cast<unsigned>(index) + 1) & 0xFF);
    Word value = 0;
    for (unsigned shift = 0; shift < sizeof(Word) * 8; shift += 8) {
        value |= ((byte + shift) & 0xFF) << shift;
    }
    return value ^ (Word{1} << (sizeof(Word) * 8 - 1));
}

struct CallRecord {
    std::string output;
    Word at_call_stack, at_call_flags, resume;
};

// Sets the registers to the machine's patterns, then overrides (a register and
// its value, e.g. an address the call needs) and calls routine.
template <typename... Overrides>
CallRecord CallWith(void (*routine)(void), const Machine& m, Overrides... overrides) {
    for (int r = 0; r < registers; ++r) {
        kept_call_before[r] = Pattern(m.pattern_seed, r);
    }
    ((kept_call_before[overrides.first] = overrides.second), ...);
    kept_call_before[flags_slot] = m.flags | 0x2;
    kept_call_misalign = m.misalign;
    kept_call_routine = routine;
    RunKeptCall();
    return {fake::Output(), kept_call_at_call[0], kept_call_at_call[1], kept_call_at_call[2]};
}

// Every platform call of the library ran with the direction flag clear and on
// a stack aligned as C code expects, whatever the caller's flag and stack.
inline void ExpectTheConventionInTheLibrary() {
    for (const fake::Call& call : fake::Calls()) {
        EXPECT_FALSE(call.direction_flag) << "a platform call with the direction flag set";
        EXPECT_TRUE(call.aligned_stack)
            << "a platform call on a stack the convention does not have";
    }
}

inline std::string Hex(Word value, int digits) {
    char text[17];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// Every register but the stack pointer as before the call, the stack pointer
// as at the call, every bit of the flags word, and the library's own calls
// made as the convention has them.
inline void ExpectEverythingKept(const CallRecord& run) {
    for (int r = 0; r < registers; ++r) {
        if (r != ESP) {
            EXPECT_EQ(Hex(kept_call_after[r], 16), Hex(kept_call_before[r], 16)) << names[r];
        }
    }
    EXPECT_EQ(kept_call_after[ESP], run.at_call_stack) << "stack pointer";
    EXPECT_EQ(Hex(kept_call_after[flags_slot], 8), Hex(run.at_call_flags, 8)) << "flags";
    ExpectTheConventionInTheLibrary();
}

}  // namespace kept_call
