// A corpus of invoke calls drawn at random (invoke_corpus.py, a fixed seed
// at build time, any seed from tools/fuzz-invoke): each call prints its
// argument as the generator worked it out from the registers, the memory and
// the stack it set up, and keeps every register and flag, from NASM and from
// GNU as, from machines of every flag pattern and stack alignment.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <console80/console.h>
#include "tests/calling_conventions/kept_call.h"
#include "tests/support/fake_platform.h"

namespace {

struct CorpusCase {
    const char* name;
    void (*nasm)(void);
    void (*gas)(void);
    std::uint64_t registers[16];
    int base;  // the register set to the data plus bias, or -1
    int bias;
    int index;  // the register set to index_value, or -1
    std::uint64_t index_value;
    int pushes;          // words the routine pushes before its invoke
    bool stack_pointer;  // the argument is the stack pointer itself
    const char* expected;
    int expected_length;
};

}  // namespace

#include "invoke_corpus_cases.h"

namespace {

using namespace kept_call;

std::string Expected(const CorpusCase& c, const CallRecord& run) {
    if (!c.stack_pointer) {
        return std::string(c.expected, static_cast<std::size_t>(c.expected_length));
    }
    const Word line = run.at_call_stack - sizeof(Word) * static_cast<Word>(1 + c.pushes);
    return std::string(c.name).rfind("PutHex64", 0) == 0 ? Hex(line, 16)
                                                         : Hex(line & 0xFFFFFFFF, 8);
}

CallRecord RunCase(const CorpusCase& c, void (*routine)(void), const Machine& m) {
    for (int r = 0; r < registers; ++r) {
        kept_call_before[r] = static_cast<Word>(c.registers[r]);
    }
    if (c.base >= 0) {
        kept_call_before[c.base] =
            static_cast<Word>(reinterpret_cast<std::uintptr_t>(corpus_data)) +
            static_cast<Word>(c.bias);
    }
    if (c.index >= 0) {
        kept_call_before[c.index] = static_cast<Word>(c.index_value);
    }
    kept_call_before[flags_slot] = m.flags | 0x2;
    kept_call_misalign = m.misalign;
    kept_call_routine = routine;
    fake::Reset();
    RunKeptCall();
    return {fake::Output(), kept_call_at_call[0], kept_call_at_call[1], kept_call_at_call[2]};
}

TEST(InvokeCorpusTest, EveryDrawnCallPrintsItsArgumentAndKeepsEveryRegisterAndFlag) {
    constexpr int machine_count = sizeof machines / sizeof machines[0];
    int n = 0;
    for (const CorpusCase& c : corpus_cases) {
        struct Include {
            const char* assembler;
            void (*routine)(void);
        };
        const Include includes[] = {
#if defined(CONSOLE80_TEST_NASM)
            {"NASM", c.nasm},
#endif
            {"GNU as", c.gas},
        };
        for (const Include& include : includes) {
            for (int k = 0; k < 3; ++k) {
                const Machine& m = machines[(n + 3 * k) % machine_count];
                SCOPED_TRACE(std::string(include.assembler) + ": case " + std::to_string(n) + ", " +
                             c.name + ", " + m.name);
                const CallRecord run = RunCase(c, include.routine, m);
                EXPECT_EQ(run.output, Expected(c, run));
                ExpectEverythingKept(run);
            }
        }
        ++n;
    }
}

}  // namespace
