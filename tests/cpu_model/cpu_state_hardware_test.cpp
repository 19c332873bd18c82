// The register model against the processor it models: every arithmetic
// instruction of the model runs beside the real one on the same operands, and
// the status flags and the whole 32-bit register must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>

#include "programs/demos/cpu_state.h"

#if defined(__x86_64__) || defined(__i386__)

namespace {

struct Machine {
    std::uint32_t eax;
    std::uint32_t flags;
};

#if defined(__x86_64__)
// The compiler may keep locals in the 128 bytes below the stack pointer; the
// flags are pushed below them.
#define STEP_OVER_RED_ZONE "lea -128(%%rsp), %%rsp\n\t"
#define STEP_BACK_TO_RED_ZONE "lea 128(%%rsp), %%rsp\n\t"
#else
#define STEP_OVER_RED_ZONE ""
#define STEP_BACK_TO_RED_ZONE ""
#endif

// Runs instruction on EAX and src with CF = bit 0 of carry (bt sets it) and
// reads the flags back; lea moves the stack without touching them.
#define PROCESSOR_RUN(name, instruction, src_constraint)                      \
    Machine name(std::uint32_t eax, std::uint32_t src, std::uint32_t carry) { \
        std::uintptr_t flags;                                                 \
        asm(STEP_OVER_RED_ZONE "btl $0, %[carry]\n\t" instruction             \
                               "\n\t"                                         \
                               "pushf\n\t"                                    \
                               "pop %[flags]\n\t" STEP_BACK_TO_RED_ZONE       \
            : "+a"(eax), [flags] "=&r"(flags)                                 \
            : [src] src_constraint(src), [carry] "r"(carry)                   \
            : "cc");                                                          \
        return {eax, static_cast<std::uint32_t>(flags)};                      \
    }

// AH cannot pair with the registers that need a REX prefix: "Q" keeps the
// source in BL, CL or DL.
PROCESSOR_RUN(ProcessorAddAl, "addb %b[src], %%al", "q")
PROCESSOR_RUN(ProcessorAddAh, "addb %b[src], %%ah", "Q")
PROCESSOR_RUN(ProcessorAddAx, "addw %w[src], %%ax", "r")
PROCESSOR_RUN(ProcessorAddEax, "addl %k[src], %%eax", "r")
PROCESSOR_RUN(ProcessorSubAl, "subb %b[src], %%al", "q")
PROCESSOR_RUN(ProcessorSubAh, "subb %b[src], %%ah", "Q")
PROCESSOR_RUN(ProcessorSubAx, "subw %w[src], %%ax", "r")
PROCESSOR_RUN(ProcessorSubEax, "subl %k[src], %%eax", "r")
PROCESSOR_RUN(ProcessorIncAl, "incb %%al", "r")
PROCESSOR_RUN(ProcessorIncAh, "incb %%ah", "r")
PROCESSOR_RUN(ProcessorIncAx, "incw %%ax", "r")
PROCESSOR_RUN(ProcessorIncEax, "incl %%eax", "r")
PROCESSOR_RUN(ProcessorDecAl, "decb %%al", "r")
PROCESSOR_RUN(ProcessorDecAh, "decb %%ah", "r")
PROCESSOR_RUN(ProcessorDecAx, "decw %%ax", "r")
PROCESSOR_RUN(ProcessorDecEax, "decl %%eax", "r")
PROCESSOR_RUN(ProcessorNegAl, "negb %%al", "r")
PROCESSOR_RUN(ProcessorNegAh, "negb %%ah", "r")
PROCESSOR_RUN(ProcessorNegAx, "negw %%ax", "r")
PROCESSOR_RUN(ProcessorNegEax, "negl %%eax", "r")

using ProcessorFunction = Machine (*)(std::uint32_t eax, std::uint32_t src, std::uint32_t carry);
using ModelFunction = void (*)(CpuState& cpu, std::uint32_t src);

struct Form {
    const char* name;
    int bits;
    unsigned shift;  // where the operand stands in EAX
    bool has_source;
    ProcessorFunction processor;
    ModelFunction model;
};

// Names the form in gtest's messages instead of dumping its bytes.
void PrintTo(const Form& form, std::ostream* out) { *out << form.name; }

std::uint8_t Byte(std::uint32_t value) { return static_cast<std::uint8_t>(value); }
std::uint16_t Word(std::uint32_t value) { return static_cast<std::uint16_t>(value); }

const Form byte_forms[] = {
    {"ADD_AL", 8, 0, true, ProcessorAddAl,
     [](CpuState& c, std::uint32_t s) { c.Add(AL, Byte(s)); }},
    {"ADD_AH", 8, 8, true, ProcessorAddAh,
     [](CpuState& c, std::uint32_t s) { c.Add(AH, Byte(s)); }},
    {"SUB_AL", 8, 0, true, ProcessorSubAl,
     [](CpuState& c, std::uint32_t s) { c.Sub(AL, Byte(s)); }},
    {"SUB_AH", 8, 8, true, ProcessorSubAh,
     [](CpuState& c, std::uint32_t s) { c.Sub(AH, Byte(s)); }},
    {"INC_AL", 8, 0, false, ProcessorIncAl, [](CpuState& c, std::uint32_t) { c.Inc(AL); }},
    {"INC_AH", 8, 8, false, ProcessorIncAh, [](CpuState& c, std::uint32_t) { c.Inc(AH); }},
    {"DEC_AL", 8, 0, false, ProcessorDecAl, [](CpuState& c, std::uint32_t) { c.Dec(AL); }},
    {"DEC_AH", 8, 8, false, ProcessorDecAh, [](CpuState& c, std::uint32_t) { c.Dec(AH); }},
    {"NEG_AL", 8, 0, false, ProcessorNegAl, [](CpuState& c, std::uint32_t) { c.Neg(AL); }},
    {"NEG_AH", 8, 8, false, ProcessorNegAh, [](CpuState& c, std::uint32_t) { c.Neg(AH); }},
};

const Form wide_forms[] = {
    {"ADD_AX", 16, 0, true, ProcessorAddAx,
     [](CpuState& c, std::uint32_t s) { c.Add(AX, Word(s)); }},
    {"ADD_EAX", 32, 0, true, ProcessorAddEax, [](CpuState& c, std::uint32_t s) { c.Add(EAX, s); }},
    {"SUB_AX", 16, 0, true, ProcessorSubAx,
     [](CpuState& c, std::uint32_t s) { c.Sub(AX, Word(s)); }},
    {"SUB_EAX", 32, 0, true, ProcessorSubEax, [](CpuState& c, std::uint32_t s) { c.Sub(EAX, s); }},
    {"INC_AX", 16, 0, false, ProcessorIncAx, [](CpuState& c, std::uint32_t) { c.Inc(AX); }},
    {"INC_EAX", 32, 0, false, ProcessorIncEax, [](CpuState& c, std::uint32_t) { c.Inc(EAX); }},
    {"DEC_AX", 16, 0, false, ProcessorDecAx, [](CpuState& c, std::uint32_t) { c.Dec(AX); }},
    {"DEC_EAX", 32, 0, false, ProcessorDecEax, [](CpuState& c, std::uint32_t) { c.Dec(EAX); }},
    {"NEG_AX", 16, 0, false, ProcessorNegAx, [](CpuState& c, std::uint32_t) { c.Neg(AX); }},
    {"NEG_EAX", 32, 0, false, ProcessorNegEax, [](CpuState& c, std::uint32_t) { c.Neg(EAX); }},
};

constexpr std::uint32_t random_pairs_per_form = 1u << 20;

std::uint32_t WidthMask(int bits) { return 0xFFFFFFFFu >> (32 - bits); }

std::uint32_t TestSeed() {
    if (const char* chosen = std::getenv("CPU_STATE_SEED")) {
        return static_cast<std::uint32_t>(std::strtoul(chosen, nullptr, 0));
    }
    return std::random_device{}();
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

class ModelAgainstProcessor : public ::testing::TestWithParam<Form> {
protected:
    // One run of both on EAX = eax, CF = carry; src is ignored by INC, DEC
    // and NEG.
    void Compare(std::uint32_t eax, std::uint32_t src, std::uint32_t carry) {
        const Form& form = GetParam();
        const Machine real = form.processor(eax, src, carry);

        CpuState cpu{start_state};
        cpu.EAX = eax;
        cpu.EFL = (start_state.EFL & ~flag_CF) | carry;
        form.model(cpu, src);

        ++compared;
        const bool flags_agree = (cpu.EFL & status_flags) == (real.flags & status_flags);
        const bool others_kept = (cpu.EFL & ~status_flags) == (start_state.EFL & ~status_flags);
        if (flags_agree && others_kept && cpu.EAX == real.eax) {
            return;
        }
        if (++disagreements <= 5) {
            ADD_FAILURE() << form.name << " with EAX=" << Hex(eax) << " src=" << Hex(src)
                          << " CF=" << carry << ": processor EAX=" << Hex(real.eax)
                          << " flags=" << Hex(real.flags & status_flags)
                          << ", model EAX=" << Hex(cpu.EAX) << " EFL=" << Hex(cpu.EFL);
        }
    }

    // Places the operand at the form's bits of EAX, every other bit from rest.
    std::uint32_t Operand(std::uint32_t value, std::uint32_t rest) const {
        const Form& form = GetParam();
        const std::uint32_t mask = WidthMask(form.bits) << form.shift;
        return (rest & ~mask) | ((value << form.shift) & mask);
    }

    std::uint64_t compared = 0;
    std::uint64_t disagreements = 0;
};

// 8 bits: every operand pair, both carries. For INC, DEC and NEG the pair is
// the operand and the other byte of AX, which must stay as it was.
class EightBitFormTest : public ModelAgainstProcessor {};
class WideFormTest : public ModelAgainstProcessor {};

TEST_P(EightBitFormTest, AgreesOnEveryPair) {
    const Form& form = GetParam();
    const std::uint32_t seed = TestSeed();
    std::printf("random upper bits from seed %u (set CPU_STATE_SEED to repeat)\n", seed);
    std::mt19937 random(seed);
    const unsigned other_byte = 8 - form.shift;
    for (std::uint32_t carry = 0; carry <= 1; ++carry) {
        for (std::uint32_t first = 0; first <= 0xFF; ++first) {
            for (std::uint32_t second = 0; second <= 0xFF; ++second) {
                const std::uint32_t rest = random();
                if (form.has_source) {
                    Compare(Operand(first, rest), second, carry);
                } else {
                    Compare(Operand(first, rest & ~(0xFFu << other_byte)) | second << other_byte, 0,
                            carry);
                }
            }
        }
    }
    EXPECT_EQ(compared, 2u * 65536u);
    EXPECT_EQ(disagreements, 0u);
}

// 16 and 32 bits: random operands, every other bit of EAX random, CF
// alternating.
TEST_P(WideFormTest, AgreesOnRandomOperands) {
    const Form& form = GetParam();
    const std::uint32_t seed = TestSeed();
    std::printf("random operands from seed %u (set CPU_STATE_SEED to repeat)\n", seed);
    std::mt19937 random(seed);
    for (std::uint32_t pair = 0; pair < random_pairs_per_form; ++pair) {
        const std::uint32_t dst = random();
        const std::uint32_t src = random();
        const std::uint32_t rest = random();
        Compare(Operand(dst, rest), src & WidthMask(form.bits), pair & 1u);
    }
    EXPECT_EQ(compared, random_pairs_per_form);
    EXPECT_EQ(disagreements, 0u);
}

TEST_P(WideFormTest, AgreesOnEveryPairOfEdgeValues) {
    const Form& form = GetParam();
    const std::uint32_t mask = WidthMask(form.bits);
    const std::uint32_t sign = 1u << (form.bits - 1);
    const std::uint32_t edges[] = {0, 1, sign - 1, sign, mask};
    const std::uint32_t rest = 0xA5C3E187;  // neither all clear nor all set
    for (std::uint32_t carry = 0; carry <= 1; ++carry) {
        for (std::uint32_t dst : edges) {
            for (std::uint32_t src : edges) {
                Compare(Operand(dst, rest), src, carry);
            }
        }
    }
    EXPECT_EQ(compared, 2u * 25u);
    EXPECT_EQ(disagreements, 0u);
}

std::string FormName(const ::testing::TestParamInfo<Form>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Processor, EightBitFormTest, ::testing::ValuesIn(byte_forms), FormName);
INSTANTIATE_TEST_SUITE_P(Processor, WideFormTest, ::testing::ValuesIn(wide_forms), FormName);

}  // namespace

#else

TEST(ModelAgainstProcessorTest, NeedsAnX86Processor) {
    GTEST_SKIP() << "the register model is compared with a real x86 processor; this host "
                    "has another architecture";
}

#endif
