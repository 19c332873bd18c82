// The six demonstrations against their twins in NASM (bin/assembly/), which
// do the same instructions on an i386 processor and dump its real registers:
// every field that a demonstration determines must be the same in both runs.
// What the start state determines may differ, and so may the stack pointer,
// the code addresses and the address of the data block, data_base: a
// register that holds an address is compared as its offset from its own
// program's data_base (the twin's from cpu_state.h, the assembly program's
// from its symbol table).
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "programs/demos/cpu_state.h"
#include "pty_session.h"

namespace e2e {
namespace {

enum Field { kEAX, kEBX, kECX, kEDX, kESI, kEDI, kEBP, kESP, kEIP, kEFL };
const char* const field_names[] = {"EAX", "EBX", "ECX", "EDX", "ESI",
                                   "EDI", "EBP", "ESP", "EIP", "EFL"};

std::uint32_t Get(const RegisterSnapshot& s, Field f) {
    const std::uint32_t values[] = {s.EAX, s.EBX, s.ECX, s.EDX, s.ESI,
                                    s.EDI, s.EBP, s.ESP, s.EIP, s.EFL};
    return values[f];
}

std::string Hex32(std::uint32_t value) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", value);
    return digits;
}

// The dump of a snapshot, byte for byte, to check that a parsed dump is whole.
std::string RegisterDump(const RegisterSnapshot& s) {
    auto digit = [&](std::uint32_t flag) { return (s.EFL & flag) != 0 ? "1" : "0"; };
    return "\r\n  EAX=" + Hex32(s.EAX) + "  EBX=" + Hex32(s.EBX) + "  ECX=" + Hex32(s.ECX) +
           "  EDX=" + Hex32(s.EDX) + "\r\n  ESI=" + Hex32(s.ESI) + "  EDI=" + Hex32(s.EDI) +
           "  EBP=" + Hex32(s.EBP) + "  ESP=" + Hex32(s.ESP) + "\r\n  EIP=" + Hex32(s.EIP) +
           "  EFL=" + Hex32(s.EFL) + "  CF=" + digit(flag_CF) + "  SF=" + digit(flag_SF) +
           "  ZF=" + digit(flag_ZF) + "  OF=" + digit(flag_OF) + "\r\n\r\n";
}

// The register dumps of a run, in order; each must be a whole 174-byte dump.
std::vector<RegisterSnapshot> Dumps(const std::string& output) {
    std::vector<RegisterSnapshot> dumps;
    for (std::size_t at = 0; at + 174 <= output.size(); at += 174) {
        RegisterSnapshot s{};
        const int read = std::sscanf(output.c_str() + at,
                                     "\r\n  EAX=%8X  EBX=%8X  ECX=%8X  EDX=%8X\r\n"
                                     "  ESI=%8X  EDI=%8X  EBP=%8X  ESP=%8X\r\n"
                                     "  EIP=%8X  EFL=%8X",
                                     &s.EAX, &s.EBX, &s.ECX, &s.EDX, &s.ESI, &s.EDI, &s.EBP, &s.ESP,
                                     &s.EIP, &s.EFL);
        EXPECT_EQ(read, 10) << "dump " << dumps.size() + 1;
        EXPECT_EQ(output.substr(at, 174), RegisterDump(s)) << "dump " << dumps.size() + 1;
        dumps.push_back(s);
    }
    EXPECT_EQ(output.size(), dumps.size() * 174);
    return dumps;
}

// What a demonstration sets at one dump: registers (or their low bits), those
// that hold an address of the data block, and status flags.
struct Set {
    Field field;
    std::uint32_t mask;
    bool address = false;
};
struct DumpRule {
    std::vector<Set> registers;
    std::uint32_t flags;  // the status flags the dump's values follow from
};

constexpr std::uint32_t all = 0xFFFFFFFF;
constexpr std::uint32_t status_but_carry = status_flags & ~flag_CF;

struct Demo {
    std::string program;
    bool has_data;  // a data block: carryflags and incdec have none
    std::vector<DumpRule> dumps;
};

void PrintTo(const Demo& demo, std::ostream* out) { *out << demo.program; }

std::vector<Demo> Demos() {
    return {
        {"carryflags",
         false,
         {{{{kEAX, 0xFF}}, 0}, {{{kEAX, 0xFF}}, status_flags}, {{{kEAX, 0xFF}}, status_flags}}},
        {"incdec",
         false,
         {{{{kEAX, 0xFFFF}}, status_but_carry}, {{{kEAX, 0xFFFF}}, status_but_carry}}},
        {"expression", true, {{{{kEAX, all}, {kEBX, all}}, status_flags}}},
        {"offsetloads",
         true,
         {{{{kEAX, all, true},
            {kEBX, all},
            {kECX, all},
            {kEDX, all},
            {kESI, all, true},
            {kEDI, all, true}},
           0},
          {{{kEAX, all, true},
            {kEBX, all},
            {kECX, all},
            {kEDX, all},
            {kESI, all, true},
            {kEDI, all, true}},
           0}}},
        // PF and AF follow from the address of the array: checked by their rule.
        {"arraysum",
         true,
         {{{{kEAX, all}, {kECX, all}, {kEDI, all, true}}, flag_CF | flag_SF | flag_ZF | flag_OF}}},
    };
}

// The address of the data block of a built assembly program, from its symbols.
std::optional<std::uint32_t> SymbolAddress(const std::string& path, const std::string& symbol) {
    const std::string command = std::string(E2E_NM) + " '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return std::nullopt;
    }
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        unsigned long long address = 0;
        char kind = 0;
        char name[256];
        if (std::sscanf(line, "%llx %c %255s", &address, &kind, name) == 3 && name == symbol) {
            return static_cast<std::uint32_t>(address);
        }
    }
    return std::nullopt;
}

struct Runs {
    std::string twin, assembly;
    std::uint32_t twin_base, assembly_base;
};

Runs RunBoth(const std::string& program, bool has_data = true) {
    const RunResult twin = RunProgram(ProgramPath(program));
    const RunResult assembly = RunProgram(ProgramPath("assembly/" + program));
    EXPECT_EQ(twin.status, ExitStatus::Exited(0));
    EXPECT_EQ(assembly.status, ExitStatus::Exited(0));
    EXPECT_EQ(assembly.errors, "");
    if (!has_data) {
        return {twin.output, assembly.output, 0, 0};
    }
    const std::optional<std::uint32_t> base =
        SymbolAddress(ProgramPath("assembly/" + program), "data_base");
    EXPECT_TRUE(base.has_value()) << "no data_base in the symbols of assembly/" << program;
    return {twin.output, assembly.output, data_base, base.value_or(0)};
}

class DemoDifferentialTest : public ::testing::TestWithParam<Demo> {};

TEST_P(DemoDifferentialTest, DeterminedFieldsAgreeWithTheProcessor) {
    const Demo& demo = GetParam();
    const Runs runs = RunBoth(demo.program, demo.has_data);
    const std::vector<RegisterSnapshot> twin = Dumps(runs.twin);
    const std::vector<RegisterSnapshot> assembly = Dumps(runs.assembly);
    ASSERT_EQ(twin.size(), demo.dumps.size());
    ASSERT_EQ(assembly.size(), demo.dumps.size());
    for (std::size_t d = 0; d < demo.dumps.size(); ++d) {
        SCOPED_TRACE("dump " + std::to_string(d + 1));
        for (const Set& set : demo.dumps[d].registers) {
            const std::uint32_t twin_base = set.address ? runs.twin_base : 0;
            const std::uint32_t assembly_base = set.address ? runs.assembly_base : 0;
            EXPECT_EQ(Hex32((Get(assembly[d], set.field) - assembly_base) & set.mask),
                      Hex32((Get(twin[d], set.field) - twin_base) & set.mask))
                << field_names[set.field] << (set.address ? " - data_base" : "");
        }
        const std::uint32_t flags = demo.dumps[d].flags;
        EXPECT_EQ(Hex32(assembly[d].EFL & flags), Hex32(twin[d].EFL & flags)) << "status flags";
        // No step moves the stack pointer, and every dump site has its own
        // code address.
        EXPECT_EQ(Hex32(assembly[d].ESP), Hex32(assembly[0].ESP)) << "ESP";
        for (std::size_t e = 0; e < d; ++e) {
            EXPECT_NE(assembly[d].EIP, assembly[e].EIP)
                << "EIP of dumps " << e + 1 << ", " << d + 1;
        }
    }
}

// What no step sets stays as the start left it, at every dump of the
// assembly program as in the model: the bits a program does not set.
TEST_P(DemoDifferentialTest, WhatNoStepSetsStaysAsTheStartLeftIt) {
    const Demo& demo = GetParam();
    const Runs runs = RunBoth(demo.program, demo.has_data);
    const std::vector<RegisterSnapshot> assembly = Dumps(runs.assembly);
    ASSERT_EQ(assembly.size(), demo.dumps.size());
    for (Field f : {kEAX, kEBX, kECX, kEDX, kESI, kEDI, kEBP}) {
        std::uint32_t set_anywhere = 0;
        for (const DumpRule& rule : demo.dumps) {
            for (const Set& set : rule.registers) {
                set_anywhere |= set.field == f ? set.mask : 0;
            }
        }
        for (std::size_t d = 1; d < assembly.size(); ++d) {
            EXPECT_EQ(Hex32(Get(assembly[d], f) & ~set_anywhere),
                      Hex32(Get(assembly[0], f) & ~set_anywhere))
                << field_names[f] << " at dump " << d + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, DemoDifferentialTest, ::testing::ValuesIn(Demos()),
                         [](const ::testing::TestParamInfo<Demo>& info) {
                             return info.param.program;
                         });

// arraysum's PF and AF follow from where its array lies: PF from the low byte
// of the final EDI, AF from a carry out of the low four bits of the last ADD.
TEST(DemoDifferentialTest, ArraysumParityAndAuxiliaryCarryFollowTheArraysAddress) {
    const Runs runs = RunBoth("arraysum");
    const std::vector<RegisterSnapshot> twin = Dumps(runs.twin);
    const std::vector<RegisterSnapshot> assembly = Dumps(runs.assembly);
    ASSERT_EQ(twin.size(), 1u);
    ASSERT_EQ(assembly.size(), 1u);
    for (auto [dump, base] :
         {std::pair{twin[0], runs.twin_base}, std::pair{assembly[0], runs.assembly_base}}) {
        const std::uint32_t parity = std::popcount((base + 14) & 0xFFu) % 2 == 0 ? flag_PF : 0;
        const std::uint32_t auxiliary = ((base + 12) & 0xFu) >= 0xE ? flag_AF : 0;
        EXPECT_EQ(Hex32(dump.EFL & (flag_PF | flag_AF)), Hex32(parity | auxiliary))
            << "data_base " << Hex32(base);
    }
}

// stringcopy's memory dump: the same bytes; its header the address of the
// copy, data_base + 26, in each.
TEST(DemoDifferentialTest, StringcopyDumpsTheSameCopy) {
    const Runs runs = RunBoth("stringcopy");
    const std::string header = "\r\nDump of offset ";
    ASSERT_EQ(runs.assembly.size(), 139u);
    ASSERT_EQ(runs.twin.size(), 139u);
    EXPECT_EQ(runs.assembly.substr(0, header.size()), header);
    EXPECT_EQ(runs.assembly.substr(header.size(), 8), Hex32(runs.assembly_base + 26));
    EXPECT_EQ(runs.twin.substr(header.size(), 8), Hex32(runs.twin_base + 26));
    EXPECT_EQ(runs.assembly.substr(header.size() + 8), runs.twin.substr(header.size() + 8));
}

}  // namespace
}  // namespace e2e
