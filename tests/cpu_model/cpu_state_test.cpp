// The register model's registers, parts, data block, LOOP and snapshots, and
// the flag rules on cases worked out by hand. The flag rules are also checked
// against the processor in cpu_state_hardware_test.cpp, where there is one.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>

#include "programs/demos/cpu_state.h"

namespace {

constexpr std::uint32_t pattern = 0x12345678;

struct PartWrite {
    const char* name;
    void (*write)(CpuState& cpu);
    std::uint32_t CpuState::*full;
    std::uint32_t expected;
};

class PartWriteTest : public ::testing::TestWithParam<PartWrite> {};

void PrintTo(const PartWrite& row, std::ostream* out) { *out << row.name; }

TEST_P(PartWriteTest, ReplacesOnlyThePartsBits) {
    const PartWrite& row = GetParam();
    CpuState cpu{start_state};
    cpu.EAX = cpu.EBX = cpu.ECX = cpu.EDX = pattern;
    cpu.ESI = cpu.EDI = cpu.EBP = cpu.ESP = pattern;
    row.write(cpu);
    EXPECT_EQ(cpu.*row.full, row.expected) << row.name;
    for (auto other : {&CpuState::EAX, &CpuState::EBX, &CpuState::ECX, &CpuState::EDX,
                       &CpuState::ESI, &CpuState::EDI, &CpuState::EBP, &CpuState::ESP}) {
        if (other != row.full) {
            EXPECT_EQ(cpu.*other, pattern)
                << "a write to " << row.name << " reached another register";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, PartWriteTest,
    ::testing::Values(
        PartWrite{"AL", [](CpuState& c) { c.Mov(AL, 0xFF); }, &CpuState::EAX, 0x123456FF},
        PartWrite{"AH", [](CpuState& c) { c.Mov(AH, 0xFF); }, &CpuState::EAX, 0x1234FF78},
        PartWrite{"AX", [](CpuState& c) { c.Mov(AX, 0xBEEF); }, &CpuState::EAX, 0x1234BEEF},
        PartWrite{"EAX", [](CpuState& c) { c.Mov(EAX, 0xCAFEBABE); }, &CpuState::EAX, 0xCAFEBABE},
        PartWrite{"BL", [](CpuState& c) { c.Mov(BL, 0x00); }, &CpuState::EBX, 0x12345600},
        PartWrite{"BH", [](CpuState& c) { c.Mov(BH, 0x00); }, &CpuState::EBX, 0x12340078},
        PartWrite{"BX", [](CpuState& c) { c.Mov(BX, 0x0000); }, &CpuState::EBX, 0x12340000},
        PartWrite{"CL", [](CpuState& c) { c.Mov(CL, 0xA5); }, &CpuState::ECX, 0x123456A5},
        PartWrite{"CH", [](CpuState& c) { c.Mov(CH, 0xA5); }, &CpuState::ECX, 0x1234A578},
        PartWrite{"CX", [](CpuState& c) { c.Mov(CX, 0xA5A5); }, &CpuState::ECX, 0x1234A5A5},
        PartWrite{"DL", [](CpuState& c) { c.Mov(DL, 0x01); }, &CpuState::EDX, 0x12345601},
        PartWrite{"DH", [](CpuState& c) { c.Mov(DH, 0x01); }, &CpuState::EDX, 0x12340178},
        PartWrite{"DX", [](CpuState& c) { c.Mov(DX, 0x0001); }, &CpuState::EDX, 0x12340001},
        PartWrite{"SI", [](CpuState& c) { c.Mov(SI, 0xFFFF); }, &CpuState::ESI, 0x1234FFFF},
        PartWrite{"DI", [](CpuState& c) { c.Mov(DI, 0xFFFF); }, &CpuState::EDI, 0x1234FFFF},
        PartWrite{"BP", [](CpuState& c) { c.Mov(BP, 0xFFFF); }, &CpuState::EBP, 0x1234FFFF},
        PartWrite{"SP", [](CpuState& c) { c.Mov(SP, 0xFFFF); }, &CpuState::ESP, 0x1234FFFF},
        PartWrite{"INC AH", [](CpuState& c) { c.Inc(AH); }, &CpuState::EAX, 0x12345778},
        PartWrite{"ADD AL", [](CpuState& c) { c.Add(AL, 0x88); }, &CpuState::EAX, 0x12345600},
        PartWrite{"NEG AX", [](CpuState& c) { c.Neg(AX); }, &CpuState::EAX, 0x1234A988},
        PartWrite{"MOV EDX, ESI", [](CpuState& c) { c.Mov(EDX, ESI); }, &CpuState::EDX, pattern},
        PartWrite{"MOV BL, AH", [](CpuState& c) { c.Mov(BL, AH); }, &CpuState::EBX, 0x12345656}),
    [](const ::testing::TestParamInfo<PartWrite>& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(CpuStatePartsTest, ReadTheirOwnBits) {
    CpuState cpu{start_state};
    cpu.EAX = pattern;
    cpu.ESP = 0xFEDCBA98;
    EXPECT_EQ(cpu.Get(AL), 0x78);
    EXPECT_EQ(cpu.Get(AH), 0x56);
    EXPECT_EQ(cpu.Get(AX), 0x5678);
    EXPECT_EQ(cpu.Get(EAX), pattern);
    EXPECT_EQ(cpu.Get(SP), 0xBA98);
}

TEST(CpuStateStartTest, TakesEveryRegisterAndTheFlagsWord) {
    const CpuState cpu{carry_start_state};
    const RegisterSnapshot snapshot = cpu.Snapshot(0);
    const std::array<std::uint32_t, 9> expected{
        carry_start_state.EAX, carry_start_state.EBX, carry_start_state.ECX,
        carry_start_state.EDX, carry_start_state.ESI, carry_start_state.EDI,
        carry_start_state.EBP, carry_start_state.ESP, carry_start_state.EFL};
    const std::array<std::uint32_t, 9> actual{snapshot.EAX, snapshot.EBX, snapshot.ECX,
                                              snapshot.EDX, snapshot.ESI, snapshot.EDI,
                                              snapshot.EBP, snapshot.ESP, snapshot.EFL};
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(carry_start_state.EFL & flag_CF, flag_CF);
}

TEST(CpuStateSnapshotTest, HoldsTheRegistersTheSiteAndTheFlagsWord) {
    CpuState cpu{start_state};
    cpu.EAX = 1;
    cpu.EBX = 2;
    cpu.ECX = 3;
    cpu.EDX = 4;
    cpu.ESI = 5;
    cpu.EDI = 6;
    cpu.EBP = 7;
    cpu.ESP = 8;
    cpu.EFL = 0x897;
    const RegisterSnapshot s = cpu.Snapshot(0x00401234);
    const std::array<std::uint32_t, 10> actual{s.EAX, s.EBX, s.ECX, s.EDX, s.ESI,
                                               s.EDI, s.EBP, s.ESP, s.EIP, s.EFL};
    const std::array<std::uint32_t, 10> expected{1, 2, 3, 4, 5, 6, 7, 8, 0x00401234, 0x897};
    EXPECT_EQ(actual, expected);
}

// Every instruction changes at most the six status flags; the rest of the
// flags word, here all set, stays.
TEST(CpuStateFlagsTest, NoInstructionTouchesBitsOutsideTheStatusFlags) {
    using Step = void (*)(CpuState&);
    const Step steps[] = {
        [](CpuState& c) { c.Add(EAX, 0xFFFFFFFF); },
        [](CpuState& c) { c.Sub(AX, 1); },
        [](CpuState& c) { c.Inc(AL); },
        [](CpuState& c) { c.Dec(AH); },
        [](CpuState& c) { c.Neg(EAX); },
        [](CpuState& c) { c.Mov(EBX, 0); },
    };
    for (std::uint32_t start_flags : {~status_flags, 0xFFFFFFFFu}) {
        for (Step step : steps) {
            CpuState cpu{start_state};
            cpu.EFL = start_flags;
            step(cpu);
            EXPECT_EQ(cpu.EFL & ~status_flags, start_flags & ~status_flags);
        }
    }
}

// One instruction on one register, with the status flags it must leave,
// worked out from the instruction rules. keeps_carry: INC and DEC leave CF as
// it was, so the expected CF is the start one.
struct FlagCase {
    const char* what;
    std::uint32_t CpuState::*full;
    std::uint32_t before;
    void (*step)(CpuState& cpu);
    std::uint32_t after;
    std::uint32_t flags;
    bool keeps_carry;
};

// Each case runs from every status flag clear and from every one set, so a
// flag the rules clear must be cleared and one they set must be set. The rest
// of the flags word and the register's bits outside the operand stay.
TEST(CpuStateFlagsTest, FollowTheRulesOnCasesWorkedOutByHand) {
    const FlagCase cases[] = {
        // 0xFF + 0x01 = 0x100: the low byte 00, a carry out of bit 7 and out of
        // bit 3; the signs of 0xFF and 0x01 differ, so no overflow; zero 1 bits.
        {"ADD AL, 0x01 with AL = 0xFF", &CpuState::EAX, 0x123456FF,
         [](CpuState& c) { c.Add(AL, 0x01); }, 0x12345600, flag_CF | flag_PF | flag_AF | flag_ZF,
         false},
        // 0x00 - 0xFF borrows: 0x01, one 1 bit; 0 - F borrows from bit 4; the
        // result's sign is that of 0x00, so no overflow.
        {"SUB AL, 0xFF with AL = 0x00", &CpuState::EAX, 0x12345600,
         [](CpuState& c) { c.Sub(AL, 0xFF); }, 0x12345601, flag_CF | flag_AF, false},
        // 0x1000 + 1: no carry out of bit 3, low byte 0x01 odd, sign 0.
        {"INC AX with AX = 0x1000", &CpuState::EAX, 0x12341000, [](CpuState& c) { c.Inc(AX); },
         0x12341001, 0, true},
        // 0x1001 - 1: no borrow from bit 4, low byte 0x00 even.
        {"DEC AX with AX = 0x1001", &CpuState::EAX, 0x12341001, [](CpuState& c) { c.Dec(AX); },
         0x12341000, flag_PF, true},
        // 0 - 0xFFFFFFF1 = 0x0000000F: nonzero, so CF; 0 - 1 in the low nibble
        // borrows; 0x0F has four 1 bits.
        {"NEG EAX with EAX = 0xFFFFFFF1", &CpuState::EAX, 0xFFFFFFF1,
         [](CpuState& c) { c.Neg(EAX); }, 0x0000000F, flag_CF | flag_PF | flag_AF, false},
        // 7 - 20 borrows: 0xFFFFFFF3, negative; 7 - 4 in the low nibble does
        // not borrow; 0xF3 has six 1 bits; both operands positive, no overflow.
        {"SUB EBX, 20 with EBX = 7", &CpuState::EBX, 7, [](CpuState& c) { c.Sub(EBX, 20); },
         0xFFFFFFF3, flag_CF | flag_PF | flag_SF, false},
        // NEG of 0 is the one NEG without CF: the result 0, zero 1 bits.
        {"NEG EAX with EAX = 0", &CpuState::EAX, 0, [](CpuState& c) { c.Neg(EAX); }, 0,
         flag_PF | flag_ZF, false},
        // The most negative number is its own negation: CF, OF and SF; the low
        // byte 0x00 is even; no borrow from bit 4.
        {"NEG EAX with EAX = 0x80000000", &CpuState::EAX, 0x80000000,
         [](CpuState& c) { c.Neg(EAX); }, 0x80000000, flag_CF | flag_PF | flag_SF | flag_OF, false},
        // Two positive operands, a negative sum: OF and SF without CF; 0xF + 1
        // carries out of bit 3; the low byte 0x00 is even.
        {"ADD EAX, 1 with EAX = 0x7FFFFFFF", &CpuState::EAX, 0x7FFFFFFF,
         [](CpuState& c) { c.Add(EAX, 1); }, 0x80000000, flag_PF | flag_AF | flag_SF | flag_OF,
         false},
        // 8 + 8 carries out of bit 3 into bit 4, and bit 3 of the sum is 0:
        // AF comes from the carry, not from the sum's bit 3. 0x10 has one 1 bit.
        {"ADD AL, 0x08 with AL = 0x08", &CpuState::EAX, 0x12345608,
         [](CpuState& c) { c.Add(AL, 0x08); }, 0x12345610, flag_AF, false},
        // 0x7F + 0x80 = 0xFF: negative as a byte though bit 31 of the register
        // is 0; the signs differ, so no overflow; no carry anywhere; eight 1 bits.
        {"ADD AL, 0x80 with AL = 0x7F", &CpuState::EAX, 0x1234567F,
         [](CpuState& c) { c.Add(AL, 0x80); }, 0x123456FF, flag_PF | flag_SF, false},
        // A sum that just fills the byte, 0xFF + 0x00, carries nothing out.
        {"ADD AL, 0x00 with AL = 0xFF", &CpuState::EAX, 0x123456FF,
         [](CpuState& c) { c.Add(AL, 0x00); }, 0x123456FF, flag_PF | flag_SF, false},
        // The 16-bit sign is bit 15: 0x7FFF + 1 overflows into it; 0xF + 1
        // carries out of bit 3; the low byte 0x00 is even.
        {"ADD AX, 1 with AX = 0x7FFF", &CpuState::EAX, 0x12347FFF,
         [](CpuState& c) { c.Add(AX, 1); }, 0x12348000, flag_PF | flag_AF | flag_SF | flag_OF,
         false},
    };
    for (const FlagCase& c : cases) {
        for (const std::uint32_t start_status : {0u, status_flags}) {
            SCOPED_TRACE(std::string(c.what) +
                         (start_status == 0 ? ", status flags clear" : ", status flags set"));
            CpuState cpu{start_state};
            cpu.EFL = (start_state.EFL & ~status_flags) | start_status;
            cpu.*c.full = c.before;
            c.step(cpu);
            EXPECT_EQ(cpu.*c.full, c.after);
            const std::uint32_t carry = c.keeps_carry ? start_status & flag_CF : 0;
            EXPECT_EQ(cpu.EFL & status_flags, c.flags | carry);
            EXPECT_EQ(cpu.EFL & ~status_flags, start_state.EFL & ~status_flags);
        }
    }
}

TEST(CpuStateFlagsTest, MovAndLoopKeepEveryFlag) {
    std::array<std::uint8_t, 4> data{1, 2, 3, 4};
    for (std::uint32_t start_flags : {0u, status_flags, 0xFFFFFFFFu}) {
        CpuState cpu{start_state, data};
        cpu.EFL = start_flags;
        cpu.Mov(EAX, 0);
        cpu.Mov(AL, BytePtr(data_base));
        cpu.Mov(BytePtr(data_base + 1), AL);
        cpu.Mov(ECX, 1);
        cpu.Loop();
        EXPECT_EQ(cpu.EFL, start_flags);
    }
}

struct LoopRow {
    std::uint32_t ecx_before;
    std::uint32_t ecx_after;
    bool again;
};

TEST(CpuStateLoopTest, CountsEcxDownAndRunsAgainWhileItIsNotZero) {
    const LoopRow rows[] = {
        {7, 6, true},
        {2, 1, true},
        {1, 0, false},
        {0, 0xFFFFFFFF, true},  // the count wraps, as on the machine
    };
    for (const LoopRow& row : rows) {
        CpuState cpu{start_state};
        cpu.ECX = row.ecx_before;
        EXPECT_EQ(cpu.Loop(), row.again) << row.ecx_before;
        EXPECT_EQ(cpu.ECX, row.ecx_after) << row.ecx_before;
    }
}

TEST(CpuStateLoopTest, RunsTheBodyAsOftenAsEcxSays) {
    CpuState cpu{start_state};
    cpu.Mov(ECX, 26);
    cpu.Mov(ESI, 0);
    do {
        cpu.Inc(ESI);
    } while (cpu.Loop());
    EXPECT_EQ(cpu.ESI, 26u);
    EXPECT_EQ(cpu.ECX, 0u);
}

// 0x00 0x10 0x00 0x20 ... : the words 0x1000, 0x2000, 0x3000, 0x4000.
std::array<std::uint8_t, 8> WordArray() { return {0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40}; }

struct ReadRow {
    std::uint32_t offset;
    std::uint32_t read32;
    std::uint16_t read16;
    std::uint8_t read8;
};

TEST(CpuStateMemoryTest, ReadsLittleEndianAtAnyByteAddress) {
    auto data = WordArray();
    const CpuState cpu{start_state, data};
    const ReadRow rows[] = {
        {0, 0x20001000, 0x1000, 0x00}, {1, 0x00200010, 0x0010, 0x10}, {2, 0x30002000, 0x2000, 0x00},
        {3, 0x00300020, 0x0020, 0x20}, {4, 0x40003000, 0x3000, 0x00},
    };
    for (const ReadRow& row : rows) {
        const std::uint32_t address = data_base + row.offset;
        EXPECT_EQ(cpu.Read32(address), row.read32) << row.offset;
        EXPECT_EQ(cpu.Read16(address), row.read16) << row.offset;
        EXPECT_EQ(cpu.Read8(address), row.read8) << row.offset;
    }
    EXPECT_EQ(cpu.Read8(data_base + 7), 0x40);
    EXPECT_EQ(cpu.Read16(data_base + 6), 0x4000);
}

TEST(CpuStateMemoryTest, WritesLittleEndianAtAnyByteAddressInPlace) {
    std::array<std::uint8_t, 8> data{};
    CpuState cpu{start_state, data};
    cpu.Write32(data_base + 1, 0x11223344);
    cpu.Write16(data_base + 5, 0xAABB);
    cpu.Write8(data_base + 7, 0xCC);
    const std::array<std::uint8_t, 8> expected{0x00, 0x44, 0x33, 0x22, 0x11, 0xBB, 0xAA, 0xCC};
    EXPECT_EQ(data, expected);
    EXPECT_EQ(cpu.BytesAt(data_base + 5), data.data() + 5);
}

TEST(CpuStateMemoryTest, MovesThroughMemoryOperands) {
    std::array<std::uint8_t, 8> data{0xF1, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x00};
    CpuState cpu{start_state, data};
    cpu.Mov(EAX, DwordPtr(data_base));
    EXPECT_EQ(cpu.EAX, 0xFFFFFFF1u);
    cpu.Mov(BX, WordPtr(data_base + 4));
    EXPECT_EQ(cpu.EBX, (start_state.EBX & 0xFFFF0000u) | 0x1234u);
    cpu.Mov(BytePtr(data_base + 7), AL);
    EXPECT_EQ(data[7], 0xF1);
    cpu.Sub(EAX, DwordPtr(data_base));
    EXPECT_EQ(cpu.EAX, 0u);
    cpu.Add(AX, WordPtr(data_base + 4));
    EXPECT_EQ(cpu.EAX, 0x1234u);
}

TEST(CpuStateMemoryDeathTest, StopsAtAnAddressOutsideTheBlock) {
    std::array<std::uint8_t, 4> data{};
    CpuState cpu{start_state, data};
    EXPECT_DEATH(cpu.Read8(data_base + 4), "");
    EXPECT_DEATH(cpu.Read32(data_base + 1), "");  // its last byte is outside
    EXPECT_DEATH(cpu.Read8(data_base - 1), "");
    EXPECT_DEATH(cpu.Write16(data_base + 3, 0), "");
}

}  // namespace
