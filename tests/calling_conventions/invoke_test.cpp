// The includes' invoke, from NASM and from GNU as: each call keeps every
// general register but its result's and every bit of the flags word, from
// stacks of every alignment and with the direction flag set, and gives the
// routine its arguments and the caller its result where the include says.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <console80/console.h>
#include "tests/calling_conventions/kept_call.h"
#include "tests/support/fake_platform.h"

// The same routines from each include: invoke_calls.asm (NASM) and
// invoke_calls_gas.S (GNU as).
#define INVOKE_ROUTINES(prefix)              \
    extern char prefix##text[];              \
    extern char prefix##buffer[];            \
    extern std::uint32_t prefix##layout[15]; \
    void prefix##put_text(void);             \
    void prefix##put_text_stored(void);      \
    void prefix##put_hex32_ebx(void);        \
    void prefix##put_unsigned_stored(void);  \
    void prefix##move_cursor(void);          \
    void prefix##show_memory(void);          \
    void prefix##show_memory_at_esi(void);   \
    void prefix##show_registers(void);       \
    void prefix##text_length(void);          \
    void prefix##text_compare(void);         \
    void prefix##read_string(void);          \
    void prefix##read_keystroke(void);       \
    void prefix##read_signed(void);          \
    void prefix##show_caller_registers(void);

extern "C" {
#if defined(CONSOLE80_TEST_NASM)
// C linkage leaves the pasted names unmangled, so they meet the assembler's labels at the link.
// The same macro guards the NASM entry in Includes(), so a build without NASM refers to none of
// these symbols.
INVOKE_ROUTINES(invoke_)
#endif
INVOKE_ROUTINES(gas_invoke_)
}

namespace {

using namespace kept_call;

// How a case judges EAX and the carry flag: none wants EAX kept like the other registers, u32
// wants the value zero-extended into RAX, s32 wants a negative, sign-extended value of any size,
// and carry_invalid wants a sign-extended value with CF set exactly when the input was refused.
enum class Result { none, u32, s32, carry_invalid };

// One include's routines.
struct Calls {
    const char* assembler;
    char* text;
    char* buffer;
    // Fifteen offsets and sizes, in the same order as c_layout in the last test.
    std::uint32_t* layout;
    // INVOKE_CALLS fills these by position and they all share one type, so a pair swapped here or
    // there still compiles and runs the wrong routine under a case's name.
    void (*put_text)(void), (*put_text_stored)(void), (*put_hex32_ebx)(void),
        (*put_unsigned_stored)(void), (*move_cursor)(void), (*show_memory)(void),
        (*show_memory_at_esi)(void), (*show_registers)(void), (*text_length)(void),
        (*text_compare)(void), (*read_string)(void), (*read_keystroke)(void), (*read_signed)(void),
        (*show_caller_registers)(void);
};

#define INVOKE_CALLS(assembler, prefix)                                                  \
    Calls {                                                                              \
        assembler, prefix##text, prefix##buffer, prefix##layout, prefix##put_text,       \
            prefix##put_text_stored, prefix##put_hex32_ebx, prefix##put_unsigned_stored, \
            prefix##move_cursor, prefix##show_memory, prefix##show_memory_at_esi,        \
            prefix##show_registers, prefix##text_length, prefix##text_compare,           \
            prefix##read_string, prefix##read_keystroke, prefix##read_signed,            \
            prefix##show_caller_registers                                                \
    }

std::vector<Calls> Includes() {
    return {
#if defined(CONSOLE80_TEST_NASM)
        INVOKE_CALLS("NASM", invoke_),
#endif
            INVOKE_CALLS("GNU as", gas_invoke_),
    };
}

struct InvokeCase {
    const char* name;
    void (*routine)(void);
    std::string typed;   // keys waiting for the routine
    std::string output;  // what it writes; "EBX" for PutHex32 of EBX's pattern
    Result result;
    // Wide enough for both an unsigned 32-bit result and a negative one such as -42;
    // ExpectedResult narrows it.
    std::int64_t eax;  // the result, for every kind but none
};

// The dump prints offsets as eight hex digits, so a 64-bit address is cut to its low half before
// it is compared.
std::string Address(const void* at) {
    return Hex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(at)), 8);
}

// ESI holds the address of the include's text.
std::vector<InvokeCase> Cases(const Calls& k) {
    // The two memory dumps show the same four bytes of "Kept", 4B 65 70 74: as 16-bit
    // little-endian words they read 654B 7470, and byte by byte they keep their order. In the
    // register dump, EFL 00000897 has bits 0, 7 and 11 set and bit 6 clear, hence CF=1, SF=1, OF=1
    // and ZF=0.
    return {
        {"PutText of a label", k.put_text, "", "Kept", Result::none, 0},
        {"PutText of a stored address", k.put_text_stored, "", "Kept", Result::none, 0},
        {"PutHex32 of EBX", k.put_hex32_ebx, "", "EBX", Result::none, 0},
        {"PutUnsigned of a stored value", k.put_unsigned_stored, "", "305441741", Result::none, 0},
        {"MoveCursor", k.move_cursor, "", "", Result::none, 0},
        {"ShowMemory", k.show_memory, "",
         "\r\nDump of offset 0000001A\r\n-------------------------------\r\n654B 7470 \r\n",
         Result::none, 0},
        {"ShowMemoryAt of ESI", k.show_memory_at_esi, "",
         "\r\nDump of offset " + Address(k.text) +
             "\r\n-------------------------------\r\n4B 65 70 74 \r\n",
         Result::none, 0},
        {"ShowRegisters", k.show_registers, "",
         "\r\n  EAX=11111111  EBX=22222222  ECX=33333333  EDX=44444444\r\n"
         "  ESI=55555555  EDI=66666666  EBP=77777777  ESP=88888888\r\n"
         "  EIP=0000ABCD  EFL=00000897  CF=1  SF=1  ZF=0  OF=1\r\n\r\n",
         Result::none, 0},
        {"TextLength", k.text_length, "", "", Result::u32, 4},
        {"TextCompare", k.text_compare, "", "", Result::s32, -1},
        {"ReadString", k.read_string, "typed\r", "", Result::u32, 5},
        {"ReadKeystroke", k.read_keystroke, "k", "", Result::u32, 'k'},
        {"ReadSigned, valid", k.read_signed, "-42\r", "", Result::carry_invalid, -42},
        {"ReadSigned, invalid", k.read_signed, "+\r", " <invalid integer>\r\n",
         Result::carry_invalid, 0},
        {"ReadSigned, overflow", k.read_signed, "99999999999\r", " <32-bit integer overflow>\r\n",
         Result::carry_invalid, 0},
    };
}

// What EAX (RAX) must hold after the call.
Word ExpectedResult(const InvokeCase& c) {
    // The cast to 32 bits comes first so that the upper half of RAX is expected to be zero.
    if (c.result == Result::u32) {
        return static_cast<Word>(static_cast<std::uint32_t>(c.eax));
    }
    // For -42 this is FFFFFFFFFFFFFFD6 in a 64-bit build and FFFFFFD6 in a 32-bit one.
    return static_cast<Word>(c.eax);  // sign-extended into RAX
}

TEST(InvokeTest, KeepsEveryRegisterButTheResultAndEveryFlag) {
    for (const Calls& k : Includes()) {
        for (const InvokeCase& c : Cases(k)) {
            // With nine machines and fifteen cases, each include makes 135 calls; the trace names
            // the one that failed.
            for (const Machine& m : machines) {
                SCOPED_TRACE(std::string(k.assembler) + ": " + c.name + ", " + m.name);
                // The output is compared whole and every recorded platform call is checked, so
                // each run has to start from a fresh fake, with its keys queued before the call.
                fake::Reset();
                fake::TypeAhead(c.typed);
                // The override replaces ESI's pattern in kept_call_before as well, so the register
                // loop below also proves that the address survived the call.
                const CallRecord run = CallWith(
                    c.routine, m,
                    std::pair{ESI, static_cast<Word>(reinterpret_cast<std::uintptr_t>(k.text))});
                // EBX's pattern changes with the machine's seed and is known only once CallWith
                // has filled kept_call_before. For seed 1 the bytes start at 12h and rise by 8,
                // which a 64-bit build prints as 2A221A12.
                const std::string output =
                    c.output == "EBX" ? Hex(kept_call_before[EBX] & 0xFFFFFFFF, 8) : c.output;
                EXPECT_EQ(run.output, output);
                for (int r = 0; r < registers; ++r) {
                    // The slot for ESP holds a pattern that was never a real stack, so it is
                    // compared with the recorded stack pointer instead. EAX is exempt only where
                    // the routine returns something.
                    if (r == ESP || (r == EAX && c.result != Result::none)) {
                        continue;
                    }
                    EXPECT_EQ(Hex(kept_call_after[r], 16), Hex(kept_call_before[r], 16))
                        << names[r];
                }
                EXPECT_EQ(kept_call_after[ESP], run.at_call_stack) << "stack pointer";
                ExpectTheConventionInTheLibrary();
                // The base is the flags word recorded at the call, not the machine's own value,
                // because the processor adds bits of its own.
                Word flags = run.at_call_flags;
                if (c.result == Result::carry_invalid) {
                    // Among the carry_invalid cases only the refused inputs write a message, so
                    // empty output marks the valid one.
                    const bool valid = c.output.empty();
                    // CF is replaced whatever the caller had: a valid read must clear it on the
                    // machine with all status flags set, and a refused one must set it on the
                    // machine with all of them clear.
                    flags = (flags & ~CF) | (valid ? 0 : CF);
                }
                EXPECT_EQ(Hex(kept_call_after[flags_slot], 8), Hex(flags, 8)) << "flags";
                if (c.result == Result::s32) {
                    // Only the sign is TextCompare's contract.
                    EXPECT_LT(static_cast<std::int64_t>(
                                  static_cast<std::make_signed_t<Word>>(kept_call_after[EAX])),
                              0);
                    // The upper half of RAX must repeat the sign: 80000000FFFFFFFF would pass the
                    // test above but fail here. In a 32-bit build this holds by itself.
                    EXPECT_EQ(kept_call_after[EAX],
                              static_cast<Word>(static_cast<std::int32_t>(kept_call_after[EAX])));
                } else if (c.result != Result::none) {
                    EXPECT_EQ(Hex(kept_call_after[EAX], 16), Hex(ExpectedResult(c), 16)) << "EAX";
                }
            }
        }
    }
}

TEST(InvokeTest, ReadStringFillsTheBufferItIsGiven) {
    for (const Calls& k : Includes()) {
        SCOPED_TRACE(k.assembler);
        fake::Reset();
        fake::TypeAhead("typed\r");
        // This machine has the direction flag set and a stack 8 bytes off a boundary, so a buffer
        // filled backwards would show. The comparison also needs the terminator right after the
        // fifth character.
        CallWith(k.read_string, machines[3]);
        EXPECT_EQ(std::string(k.buffer), "typed");
    }
}

// invoke of a routine that keeps everything itself is the plain call: the
// dump's ESP is the stack pointer of the routine that invokes it, one return
// address below the machine's, not one that invoke has pushed to.
TEST(InvokeTest, OfShowCallerRegistersIsThePlainCall) {
    for (const Calls& k : Includes()) {
        for (const Machine& m : machines) {
            SCOPED_TRACE(std::string(k.assembler) + ", " + m.name);
            fake::Reset();
            const CallRecord run = CallWith(k.show_caller_registers, m);
            // The recorded stack pointer is from before the call pushed its return address, which
            // takes one Word: 8 bytes in a 64-bit build, 4 in a 32-bit one. The cast matches the
            // eight digits of the dump.
            const std::uint32_t stack =
                static_cast<std::uint32_t>(run.at_call_stack - sizeof(Word));
            // One dump is 2 + 58 + 58 + 56 characters, line breaks included, so the searches below
            // cannot be met by extra output. A failure here ends the whole test.
            ASSERT_EQ(run.output.size(), 174u);
            EXPECT_NE(run.output.find("  ESP=" + Hex(stack, 8)), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("  EBX=" + Hex(kept_call_before[EBX] & 0xFFFFFFFF, 8)),
                      std::string::npos);
            for (int r = 0; r < registers; ++r) {
                // EAX is compared too, since this routine has no result to put there.
                if (r != ESP) {
                    EXPECT_EQ(Hex(kept_call_after[r], 16), Hex(kept_call_before[r], 16))
                        << names[r];
                }
            }
            EXPECT_EQ(Hex(kept_call_after[flags_slot], 8), Hex(run.at_call_flags, 8));
        }
    }
}

TEST(InvokeTest, TheIncludesLayTheRecordsOutAsC) {
    // Each record's size follows its offsets, so padding at the end of a record is compared as
    // well. The order must stay that of the assembler tables.
    const std::uint32_t c_layout[15] = {
        offsetof(RegisterSnapshot, EAX),
        offsetof(RegisterSnapshot, ESP),
        offsetof(RegisterSnapshot, EIP),
        offsetof(RegisterSnapshot, EFL),
        sizeof(RegisterSnapshot),
        offsetof(SignedInput, value),
        offsetof(SignedInput, valid),
        sizeof(SignedInput),
        offsetof(ConsoleState, initialised),
        offsetof(ConsoleState, input_handle),
        offsetof(ConsoleState, output_handle),
        sizeof(ConsoleState),
        offsetof(SignedInput64, value),
        offsetof(SignedInput64, valid),
        sizeof(SignedInput64),
    };
    for (const Calls& k : Includes()) {
        SCOPED_TRACE(k.assembler);
        for (int i = 0; i < 15; ++i) {
            // The item number is the index into c_layout; item 4, for example, is the size of
            // RegisterSnapshot.
            EXPECT_EQ(k.layout[i], c_layout[i]) << "item " << i;
        }
    }
}

}  // namespace
