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
#include "tests/calling_conventions/kept_call.h"
#include "tests/support/fake_platform.h"

namespace {

using namespace kept_call;

constexpr int stack_slot = ESP;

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

std::string Digit(Word flags, Word flag) { return (flags & flag) != 0 ? "1" : "0"; }

void ExpectCallerUntouched(const Machine& c, const CallRecord& run) {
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
    ExpectTheConventionInTheLibrary();
}

TEST(ShowCallerRegistersTest, KeepsEveryRegisterAndFlagAndShowsThemAtTheCall) {
    for (const Machine& c : machines) {
        SCOPED_TRACE(c.name);
        fake::Reset();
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

// The float registers' dump keeps every general register and flag too, from
// every machine and stack alignment; its layout and values are
// caller_dumps_test's.
TEST(ShowCallerFloatRegistersTest, KeepsEveryRegisterAndFlag) {
    for (const Machine& c : machines) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        const CallRecord run = CallWith(ShowCallerFloatRegisters, c);
        ExpectCallerUntouched(c, run);
        EXPECT_EQ(run.output.size(), sizeof(Word) == 8 ? 1259u : 899u);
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

TEST(ShowCallerRegisters64Test, KeepsEveryRegisterAndFlagAndShowsAllSixteen) {
    for (const Machine& c : machines) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        const CallRecord run = CallWith(ShowCallerRegisters64, c);
        ExpectCallerUntouched(c, run);
        ASSERT_EQ(run.output.size(), 438u);
        EXPECT_EQ(run.output,
                  Dump64(kept_call_before, run.at_call_stack, run.resume, run.at_call_flags));
    }
}

TEST(ShowCallerRegisters64Test, EveryLineFitsEightyColumns) {
    fake::Reset();
    const CallRecord run = CallWith(ShowCallerRegisters64, machines[0]);
    std::size_t start = 0, end;
    while ((end = run.output.find("\r\n", start)) != std::string::npos) {
        EXPECT_LE(end - start, 66u);
        start = end + 2;
    }
}
#endif

}  // namespace
