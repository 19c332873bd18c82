// invoke's operands as a learner writes them, from NASM and from GNU as: a
// byte or word widened as C widens it, the stack pointer of the invoke line,
// indexed memory; each call keeps every register and every flag.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <console80/console.h>
#include "tests/calling_conventions/kept_call.h"
#include "tests/support/fake_platform.h"

// Runs the same table of small assembly routines for each assembler built in, and compares what
// each routine prints with text worked out in C++. One macro declares a set of routines under a
// prefix, and a second pairs them with functions that compute the expected output. The first test
// calls each routine from each machine state, then hands the call's record to its function. Those
// functions also read the shared kept_call_before array, so they must run after the call they
// describe and before the next one overwrites it. ReadSigned64 has a test of its own, because it
// changes registers and the carry flag on purpose.
#define OPERAND_ROUTINES(prefix)           \
    extern char prefix##text[];            \
    extern std::uint32_t prefix##table[2]; \
    void prefix##signed_byte(void);        \
    void prefix##unsigned_byte(void);      \
    void prefix##unsigned_word(void);      \
    void prefix##signed_word(void);        \
    void prefix##hex32_ax(void);           \
    void prefix##signed_al(void);          \
    void prefix##char_al(void);            \
    void prefix##hex32_dh(void);           \
    void prefix##top_of_stack(void);       \
    void prefix##stack_pointer(void);      \
    void prefix##stack_memory_dump(void);  \
    void prefix##indexed(void);            \
    void prefix##indexed_stack(void);      \
    void prefix##text_offset(void);        \
    void prefix##low_half(void);           \
    void prefix##signed64_qword(void);     \
    void prefix##unsigned64_byte(void);    \
    void prefix##signed64_ecx(void);       \
    void prefix##hex64_ecx(void);          \
    void prefix##hex64_constant(void);     \
    void prefix##hex64_wide(void);         \
    void prefix##read_signed64(void);      \
    void prefix##stack_dump(void);         \
    void prefix##stack_dump64(void);

extern "C" {
#if defined(CONSOLE80_TEST_NASM)
// Declared under the same condition that Includes() tests before it names these routines. If the
// two conditions differ, the build either misses a declaration or leaves the NASM set out of the
// tests.
OPERAND_ROUTINES(operand_)
#endif
OPERAND_ROUTINES(gas_operand_)
}

namespace {

using namespace kept_call;

// What a routine writes, from the machine it ran on.
using Expected = std::function<std::string(const CallRecord&)>;

// The expected output is a function and not a string, because several answers hold stack
// addresses, a resume address or register contents that are known only once the call has been
// made.
struct OperandCase {
    const char* name;
    void (*routine)(void);
    Expected output;
};

// One assembler's set of routines and data. The ReadSigned64 routine stands outside the cases,
// since it needs a typed line and does not keep every register, which the loop over the cases
// demands.
struct Include {
    const char* assembler;
    char* text;
    std::uint32_t* table;
    std::vector<OperandCase> cases;
    void (*read_signed64)(void);
};

// Gives the lambdas of constant answers a std::string to return, like those that build their text.
std::string Fixed(const char* text) { return text; }
// Keeps the low 32 bits: on x86-64 the upper half of a register or address is dropped, on i386
// nothing changes.
std::uint32_t Low(Word value) { return static_cast<std::uint32_t>(value); }
// The sign, then the magnitude's digits (appended: g++ -O3 takes a text put
// in front of a string for an overlapping copy).
std::string Signed64(std::int64_t value) {
    // Zero takes the plus sign too, so it reads "+0".
    std::string text = value < 0 ? "-" : "+";
    // The magnitude is taken in unsigned arithmetic because INT64_MIN has no positive counterpart
    // in 64 signed bits. For -5 the cast gives 2^64 - 5, and 0 minus that wraps around to 5; for
    // INT64_MIN the result is 9223372036854775808.
    text += std::to_string(value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value));
    return text;
}
// Widening to 64 bits keeps the value and its sign, so one routine formats both sizes.
std::string Signed(std::int32_t value) { return Signed64(value); }
// RDX on x86-64, EDX:EAX on i386.
std::uint64_t Wide() {
    // The size of Word tells the two processors apart at run time, so both branches have to
    // compile on each of them.
    if (sizeof(Word) == 8) {
        return kept_call_before[EDX];
    }
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // With EDX 1 and EAX 2 the result is 0x0000000100000002.
    return static_cast<std::uint64_t>(Low(kept_call_before[EDX])) << 32 |
           Low(kept_call_before[EAX]);
}
// Takes 64 bits on i386 as well, where a Word has only 32. The buffer holds the 16 digits and the
// terminating zero.
std::string Hex64(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
    return text;
}
// GNU as on i386 takes a 64-bit constant of 32 bits only.
const char* Constant64(const char* assembler) {
    // The short form is the low half of the full constant with zeros above it. Its top bit is set,
    // so a sign extension would show as leading F digits and fail the case. The name is compared
    // as a std::string, by its characters and not by its address.
    return sizeof(Word) == 4 && std::string(assembler) == "GNU as" ? "000000009ABCDEF0"
                                                                   : "123456789ABCDEF0";
}
// The stack pointer of the routine's own invoke line: one return address
// below the machine's, and PUSHED words further.
Word LineStack(const CallRecord& run, int pushed) {
    // The recorded stack pointer is the one before the call instruction, hence the 1 for the
    // return address. With two words pushed the line is 24 bytes lower on x86-64 and 12 on i386.
    return run.at_call_stack - sizeof(Word) * static_cast<Word>(1 + pushed);
}

// Two words pushed, then ShowCallerStack, 3: the invoke line's stack.
std::string StackDump(const CallRecord& run) {
    // The routine's two pushes come before its invoke, so the dump starts at the word pushed last.
    const Word line = LineStack(run, 2);
    // The dump's slots are 4 bytes wide on both processors, but a push takes 8 bytes on x86-64.
    // There the second slot is the zero upper half of the first word and the third is the other
    // pushed word. On i386 the two words fill two slots, and the third is the routine's return
    // address.
    const std::uint32_t slots[3] = {0x0BAD0BAD, sizeof(Word) == 8 ? 0u : 0x600DF00Du,
                                    sizeof(Word) == 8 ? 0x600DF00Du : Low(run.resume)};
    std::string dump = "\r\n";
    for (int i = 0; i < 3; ++i) {
        // The offset and the address grow together by 4: the line for i = 2 shows the stack
        // pointer plus 8 after "ESP+0008=". Addresses are cut to 8 digits, also on x86-64.
        dump += "  " + Hex(Low(line + 4 * static_cast<Word>(i)), 8) + "  ESP+" +
                Hex(4 * static_cast<Word>(i), 4) + "=" + Hex(slots[i], 8) + "\r\n";
    }
    return dump + "\r\n";
}

// Then ShowCallerStack64, 3 (x86-64), or ShowCallerStack, 0.
std::string StackDump64(const CallRecord& run) {
    // A count of 0 shows no slots, which leaves only the line breaks around them.
    if (sizeof(Word) == 4) {
        return "\r\n\r\n";
    }
    const std::uint64_t line = LineStack(run, 2);
    // Here a slot is as wide as a push, so the three slots are the two pushed words and then the
    // return address, 16 bytes above the line.
    const std::uint64_t slots[3] = {0x0BAD0BAD, 0x600DF00D, run.resume};
    std::string dump = "\r\n";
    for (int i = 0; i < 3; ++i) {
        // Slots lie 8 bytes apart, and both address and value are printed in full with 16 digits.
        dump += "  " + Hex64(line + 8 * static_cast<std::uint64_t>(i)) + "  RSP+" +
                Hex(8 * static_cast<Word>(i), 4) + "=" + Hex64(slots[i]) + "\r\n";
    }
    return dump + "\r\n";
}

// Builds one Include by position, so the order here must follow the fields of Include and
// OperandCase. The answers pin down how a narrow operand is widened: a byte 0xFD is -3 when signed
// and 253 when unsigned, and ECX is sign-extended for PutSigned64 but zero-extended for PutHex64.
// Register cases compute their answer from kept_call_before; DH, for one, is bits 8 to 15 of EDX.
// The count given to LineStack must equal the words that the routine has pushed before its invoke.
#define OPERAND_CASES(assembler, prefix)                                                         \
    Include {                                                                                    \
        assembler, prefix##text, prefix##table,                                                  \
            {                                                                                    \
                {"PutSigned of a byte in memory", prefix##signed_byte,                           \
                 [](const CallRecord&) { return Fixed("-3"); }},                                 \
                {"PutUnsigned of a byte in memory", prefix##unsigned_byte,                       \
                 [](const CallRecord&) { return Fixed("253"); }},                                \
                {"PutUnsigned of a word in memory", prefix##unsigned_word,                       \
                 [](const CallRecord&) { return Fixed("5"); }},                                  \
                {"PutSigned of a word in memory", prefix##signed_word,                           \
                 [](const CallRecord&) { return Fixed("-1"); }},                                 \
                {"PutHex32 of AX", prefix##hex32_ax,                                             \
                 [](const CallRecord&) { return Hex(kept_call_before[EAX] & 0xFFFF, 8); }},      \
                {"PutSigned of AL", prefix##signed_al,                                           \
                 [](const CallRecord&) {                                                         \
                     return Signed(static_cast<std::int8_t>(kept_call_before[EAX] & 0xFF));      \
                 }},                                                                             \
                {"PutChar of AL", prefix##char_al,                                               \
                 [](const CallRecord&) {                                                         \
                     return std::string(1, static_cast<char>(kept_call_before[EAX] & 0xFF));     \
                 }},                                                                             \
                {"PutHex32 of DH", prefix##hex32_dh,                                             \
                 [](const CallRecord&) { return Hex((kept_call_before[EDX] >> 8) & 0xFF, 8); }}, \
                {"PutHex32 of the top of the stack", prefix##top_of_stack,                       \
                 [](const CallRecord&) { return Fixed("600DF00D"); }},                           \
                {"PutHex32 of the stack pointer", prefix##stack_pointer,                         \
                 [](const CallRecord& run) { return Hex(Low(LineStack(run, 0)), 8); }},          \
                {"ShowMemoryAt of the stack pointer", prefix##stack_memory_dump,                 \
                 [](const CallRecord& run) {                                                     \
                     return "\r\nDump of offset " + Hex(Low(LineStack(run, 2)), 8) +             \
                            "\r\n-------------------------------\r\n" +                          \
                            (sizeof(Word) == 8 ? "11111111  00000000  22222222  00000000  "      \
                                               : "11111111  22222222  ") +                       \
                            "\r\n";                                                              \
                 }},                                                                             \
                {"PutHex32 of indexed memory", prefix##indexed,                                  \
                 [](const CallRecord&) { return Fixed("600DF00D"); }},                           \
                {"PutHex32 of the stack, indexed", prefix##indexed_stack,                        \
                 [](const CallRecord&) { return Fixed("600DF00D"); }},                           \
                {"PutText of an address expression", prefix##text_offset,                        \
                 [](const CallRecord&) { return Fixed("ept"); }},                                \
                {"PutHex32 of a wider operand's low half", prefix##low_half,                     \
                 [](const CallRecord&) { return Fixed("55667788"); }},                           \
                {"PutSigned64 of a qword in memory", prefix##signed64_qword,                     \
                 [](const CallRecord&) { return Fixed("-5"); }},                                 \
                {"PutUnsigned64 of a byte in memory", prefix##unsigned64_byte,                   \
                 [](const CallRecord&) { return Fixed("253"); }},                                \
                {"PutSigned64 of ECX", prefix##signed64_ecx,                                     \
                 [](const CallRecord&) {                                                         \
                     return Signed64(static_cast<std::int32_t>(Low(kept_call_before[ECX])));     \
                 }},                                                                             \
                {"PutHex64 of ECX", prefix##hex64_ecx,                                           \
                 [](const CallRecord&) { return Hex(Low(kept_call_before[ECX]), 16); }},         \
                {"PutHex64 of a constant", prefix##hex64_constant,                               \
                 [](const CallRecord&) { return Fixed(Constant64(assembler)); }},                \
                {"PutHex64 of RDX or EDX:EAX", prefix##hex64_wide,                               \
                 [](const CallRecord&) { return Hex64(Wide()); }},                               \
                {"ShowCallerStack of the invoke line", prefix##stack_dump, StackDump},           \
                {"ShowCallerStack64 of the invoke line", prefix##stack_dump64, StackDump64},     \
            },                                                                                   \
            prefix##read_signed64                                                                \
    }

std::vector<Include> Includes() {
    // Without NASM the list holds the GNU as set alone, and both tests then run on that.
    return {
#if defined(CONSOLE80_TEST_NASM)
        OPERAND_CASES("NASM", operand_),
#endif
            OPERAND_CASES("GNU as", gas_operand_),
    };
}

TEST(InvokeOperandsTest, AreReadAsOnTheInvokeLineAndKeepEveryRegisterAndFlag) {
    // The returned vector is a temporary, but the range-based for keeps it alive to the end of the
    // loop, so the references into it stay valid.
    for (const Include& include : Includes()) {
        for (const OperandCase& c : include.cases) {
            for (const Machine& m : machines) {
                SCOPED_TRACE(std::string(include.assembler) + ": " + c.name + ", " + m.name);
                fake::Reset();
                // EBX is given the address of this assembler's own table and ECX the value 1, for
                // the operands that are indexed. The table has to come from the same Include as
                // the routine.
                const CallRecord run = CallWith(
                    c.routine, m,
                    std::pair{EBX,
                              static_cast<Word>(reinterpret_cast<std::uintptr_t>(include.table))},
                    std::pair{ECX, Word{1}});
                // Evaluated before the next CallWith, while kept_call_before still holds the
                // registers of this run.
                EXPECT_EQ(run.output, c.output(run));
                ExpectEverythingKept(run);
            }
        }
    }
}

// ReadSigned64 gives its value in RAX (EDX:EAX on i386) and its validity in
// CF, every other register and flag kept.
TEST(InvokeOperandsTest, ReadSigned64GivesTheValueAndTheCarryFlag) {
    // A rejected line has an expected value as well: the result registers must then hold 0.
    struct Typed {
        const char* line;
        std::int64_t value;
        bool valid;
    };
    // The lines sit at the edges: the smallest 64-bit value, then 2^32, whose low half is 0 and
    // high half 1, so that a lost EDX shows on i386. After -1, with all bits set, come 2^63, one
    // past the largest value, and a sign with no digits.
    const Typed lines[] = {
        {"-9223372036854775808", INT64_MIN, true},
        {"4294967296", 4294967296LL, true},
        {"-1", -1, true},
        {"9223372036854775808", 0, false},
        {"+", 0, false},
    };
    for (const Include& include : Includes()) {
        for (const Typed& typed : lines) {
            for (const Machine& m : machines) {
                SCOPED_TRACE(std::string(include.assembler) + ": \"" + typed.line + "\", " +
                             m.name);
                fake::Reset();
                // The line is queued before the call because the routine reads it while it runs;
                // the carriage return ends the entry as the Enter key does.
                fake::TypeAhead(std::string(typed.line) + "\r");
                const CallRecord run = CallWith(include.read_signed64, m);
                // As an unsigned number the value can be split into halves by a plain shift: -1
                // gives FFFFFFFF twice, and 4294967296 gives 0 for EAX and 1 for EDX.
                const auto bits = static_cast<std::uint64_t>(typed.value);
                if (sizeof(Word) == 8) {
                    EXPECT_EQ(Hex(kept_call_after[EAX], 16), Hex(static_cast<Word>(bits), 16));
                } else {
                    // The cast to a 32-bit Word keeps the low half, and the shift below brings the
                    // high half down for EDX.
                    EXPECT_EQ(Hex(kept_call_after[EAX], 8), Hex(static_cast<Word>(bits), 8));
                    EXPECT_EQ(Hex(kept_call_after[EDX], 8), Hex(static_cast<Word>(bits >> 32), 8));
                }
                for (int r = 0; r < registers; ++r) {
                    // EDX carries part of the result only on i386; on x86-64 it must come back
                    // unchanged like the others.
                    const bool result = r == EAX || (r == EDX && sizeof(Word) == 4);
                    // The stack pointer is left out because its value at the call is recorded
                    // during the run, not set beforehand in kept_call_before.
                    if (r != ESP && !result) {
                        EXPECT_EQ(Hex(kept_call_after[r], 16), Hex(kept_call_before[r], 16))
                            << names[r];
                    }
                }
                // Carry is first cleared from the flags seen at the call and then set for a
                // rejected line, so the expectation does not depend on the carry the machine
                // started with. The remaining bits must match exactly.
                const Word flags = (run.at_call_flags & ~CF) | (typed.valid ? 0 : CF);
                EXPECT_EQ(Hex(kept_call_after[flags_slot], 8), Hex(flags, 8)) << "flags";
                ExpectTheConventionInTheLibrary();
            }
        }
    }
}

}  // namespace
