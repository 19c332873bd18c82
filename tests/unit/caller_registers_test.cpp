// The dumps of the caller's own registers, on the processor: every general
// register and the flags word set to a pattern, a call from a stack of every
// alignment, and afterwards every register and flag compared with what was
// set, and the dump's values with the machine at the call.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <console80/console.h>
#include "tests/support/fake_platform.h"

namespace {

#if defined(__x86_64__)
using Word = std::uint64_t;
constexpr int registers = 16;
#else
using Word = std::uint32_t;
constexpr int registers = 8;
#endif
constexpr int flags_slot = registers;
constexpr int stack_slot = 7;  // ESP (RSP) in the architecture's order
const char* const names[16] = {"EAX", "EBX", "ECX", "EDX", "ESI", "EDI", "EBP", "ESP",
                               "R8",  "R9",  "R10", "R11", "R12", "R13", "R14", "R15"};

}  // namespace

extern "C" {
extern Word kept_call_before[registers + 1];
extern Word kept_call_after[registers + 1];
extern Word kept_call_at_call[3];  // the stack pointer, the flags word, the return address
extern void (*kept_call_routine)(void);
extern Word kept_call_misalign;
void RunKeptCall(void);
}

namespace {

// The flags word's bits.
constexpr Word CF = 0x0001, PF = 0x0004, AF = 0x0010, ZF = 0x0040, SF = 0x0080, DF = 0x0400,
               OF = 0x0800;
constexpr Word status = CF | PF | AF | ZF | SF | OF;

struct Case {
    const char* name;
    Word flags;            // what popf is given; bit 1 and IF are the processor's
    Word misalign;         // bytes below a 16-byte boundary at the call
    unsigned pattern_seed; // distinct values for every register
};

const Case cases[] = {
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

Word Pattern(unsigned seed, int index) {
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

CallRecord CallWith(void (*routine)(void), const Case& c) {
    fake::Reset();
    for (int r = 0; r < registers; ++r) {
        kept_call_before[r] = Pattern(c.pattern_seed, r);
    }
    kept_call_before[flags_slot] = c.flags | 0x2;
    kept_call_misalign = c.misalign;
    kept_call_routine = routine;
    RunKeptCall();
    return {fake::Output(), kept_call_at_call[0], kept_call_at_call[1], kept_call_at_call[2]};
}

// The values a dump shows, by label.
std::map<std::string, std::string> Fields(const std::string& dump) {
    std::map<std::string, std::string> fields;
    std::size_t at = 0;
    while ((at = dump.find('=', at)) != std::string::npos) {
        std::size_t label = dump.rfind(' ', at) + 1;
        std::size_t end = dump.find_first_of(" \r", at);
        fields[dump.substr(label, at - label)] = dump.substr(at + 1, end - at - 1);
        ++at;
    }
    return fields;
}

std::string Hex(Word value, int digits) {
    char text[17];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string Digit(Word flags, Word flag) { return (flags & flag) != 0 ? "1" : "0"; }

void ExpectCallerUntouched(const Case& c, const CallRecord& run) {
    for (int r = 0; r < registers; ++r) {
        if (r != stack_slot) {
            EXPECT_EQ(Hex(kept_call_after[r], 16), Hex(kept_call_before[r], 16)) << names[r];
        }
    }
    EXPECT_EQ(kept_call_after[stack_slot], run.at_call_stack) << "stack pointer";
    // Every bit of the flags word, the direction flag included.
    EXPECT_EQ(Hex(kept_call_after[flags_slot], 8), Hex(run.at_call_flags, 8));
    // What was asked for is what the call saw: the test itself is sound.
    EXPECT_EQ(run.at_call_flags & (status | DF), c.flags);
    EXPECT_EQ(run.at_call_stack % 16, (16 - c.misalign) % 16);
}

TEST(ShowCallerRegisters, KeepsEveryRegisterAndFlagAndShowsThemAtTheCall) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CallRecord run = CallWith(ShowCallerRegisters, c);
        ExpectCallerUntouched(c, run);
        ASSERT_EQ(run.output.size(), 174u);
        std::map<std::string, std::string> fields = Fields(run.output);
        for (int r = 0; r < 8; ++r) {
            if (r != stack_slot) {
                EXPECT_EQ(fields[names[r]], Hex(kept_call_before[r] & 0xFFFFFFFF, 8)) << names[r];
            }
        }
        // ESP as before the call instruction, EIP where the caller resumes.
        EXPECT_EQ(fields["ESP"], Hex(run.at_call_stack & 0xFFFFFFFF, 8));
        EXPECT_EQ(fields["EIP"], Hex(run.resume & 0xFFFFFFFF, 8));
        EXPECT_EQ(fields["EFL"], Hex(run.at_call_flags & 0xFFFFFFFF, 8));
        EXPECT_EQ(fields["CF"], Digit(c.flags, CF));
        EXPECT_EQ(fields["SF"], Digit(c.flags, SF));
        EXPECT_EQ(fields["ZF"], Digit(c.flags, ZF));
        EXPECT_EQ(fields["OF"], Digit(c.flags, OF));
        // The layout is ShowRegisters' own.
        fake::Reset();
        ShowRegisters({static_cast<std::uint32_t>(kept_call_before[0]),
                       static_cast<std::uint32_t>(kept_call_before[1]),
                       static_cast<std::uint32_t>(kept_call_before[2]),
                       static_cast<std::uint32_t>(kept_call_before[3]),
                       static_cast<std::uint32_t>(kept_call_before[4]),
                       static_cast<std::uint32_t>(kept_call_before[5]),
                       static_cast<std::uint32_t>(kept_call_before[6]),
                       static_cast<std::uint32_t>(run.at_call_stack),
                       static_cast<std::uint32_t>(run.resume),
                       static_cast<std::uint32_t>(run.at_call_flags)});
        EXPECT_EQ(run.output, fake::Output());
    }
}

#if defined(__x86_64__)
// The 64-bit dump, byte for byte: three values a line, the labels padded to
// "  R8=" as "   R8=", 16 digits each; RSP and RIP; RFL with the four digits.
std::string Dump64(const Word (&r)[17], Word stack, Word resume, Word flags) {
    auto item = [](const char* label, Word value) { return std::string(label) + Hex(value, 16); };
    return "\r\n" + item("  RAX=", r[0]) + item("  RBX=", r[1]) + item("  RCX=", r[2]) + "\r\n" +
           item("  RDX=", r[3]) + item("  RSI=", r[4]) + item("  RDI=", r[5]) + "\r\n" +
           item("  RBP=", r[6]) + item("   R8=", r[8]) + item("   R9=", r[9]) + "\r\n" +
           item("  R10=", r[10]) + item("  R11=", r[11]) + item("  R12=", r[12]) + "\r\n" +
           item("  R13=", r[13]) + item("  R14=", r[14]) + item("  R15=", r[15]) + "\r\n" +
           item("  RSP=", stack) + item("  RIP=", resume) + "\r\n" + item("  RFL=", flags) +
           "  CF=" + Digit(flags, CF) + "  SF=" + Digit(flags, SF) + "  ZF=" + Digit(flags, ZF) +
           "  OF=" + Digit(flags, OF) + "\r\n\r\n";
}

TEST(ShowCallerRegisters64, KeepsEveryRegisterAndFlagAndShowsAllSixteen) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CallRecord run = CallWith(ShowCallerRegisters64, c);
        ExpectCallerUntouched(c, run);
        ASSERT_EQ(run.output.size(), 438u);
        EXPECT_EQ(run.output,
                  Dump64(kept_call_before, run.at_call_stack, run.resume, run.at_call_flags));
    }
}

TEST(ShowCallerRegisters64, EveryLineFitsEightyColumns) {
    const CallRecord run = CallWith(ShowCallerRegisters64, cases[0]);
    std::size_t start = 0, end;
    while ((end = run.output.find("\r\n", start)) != std::string::npos) {
        EXPECT_LE(end - start, 66u);
        start = end + 2;
    }
}
#endif

}  // namespace
