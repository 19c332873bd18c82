// The six register and memory demonstrations as processes: their exact bytes
// on a pipe and their screen on an 80 x 25 terminal. The expected dumps are
// built from the start machine the demonstrations document and from the
// values their instructions must produce, not from a run of the programs.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "programs/demos/cpu_state.h"
#include "pty_session.h"

namespace e2e {
namespace {

std::string Hex32(std::uint32_t value) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", value);
    return digits;
}

std::string Digit(std::uint32_t flags, std::uint32_t flag) {
    return (flags & flag) != 0 ? "1" : "0";
}

// The three lines of a register dump, framed by its CR LFs.
std::string RegisterDump(const RegisterSnapshot& s) {
    return "\r\n  EAX=" + Hex32(s.EAX) + "  EBX=" + Hex32(s.EBX) + "  ECX=" + Hex32(s.ECX) +
           "  EDX=" + Hex32(s.EDX) + "\r\n  ESI=" + Hex32(s.ESI) + "  EDI=" + Hex32(s.EDI) +
           "  EBP=" + Hex32(s.EBP) + "  ESP=" + Hex32(s.ESP) + "\r\n  EIP=" + Hex32(s.EIP) +
           "  EFL=" + Hex32(s.EFL) + "  CF=" + Digit(s.EFL, flag_CF) +
           "  SF=" + Digit(s.EFL, flag_SF) + "  ZF=" + Digit(s.EFL, flag_ZF) +
           "  OF=" + Digit(s.EFL, flag_OF) + "\r\n\r\n";
}

// A snapshot with every register as start left it.
RegisterSnapshot Untouched(const StartState& start, std::uint32_t site) {
    return {start.EAX, start.EBX, start.ECX, start.EDX, start.ESI,
            start.EDI, start.EBP, start.ESP, site,      start.EFL};
}

std::uint32_t WithLow8(std::uint32_t full, std::uint32_t low) { return (full & ~0xFFu) | low; }
std::uint32_t WithLow16(std::uint32_t full, std::uint32_t low) { return (full & ~0xFFFFu) | low; }
// The flags word with its six status flags replaced.
std::uint32_t WithStatus(std::uint32_t flags, std::uint32_t status) {
    return (flags & ~status_flags) | status;
}

std::string Carryflags() {
    RegisterSnapshot dump_1 = Untouched(start_state, carryflags_dump_1);
    dump_1.EAX = WithLow8(start_state.EAX, 0xFF);
    // AL = 0x00: CF, ZF, PF and AF set; the carry does not reach AH.
    RegisterSnapshot dump_2 = Untouched(start_state, carryflags_dump_2);
    dump_2.EAX = WithLow8(start_state.EAX, 0x00);
    dump_2.EFL = WithStatus(start_state.EFL, 0x055);
    // AL = 0x01 after a borrow: CF and AF set.
    RegisterSnapshot dump_3 = Untouched(start_state, carryflags_dump_3);
    dump_3.EAX = WithLow8(start_state.EAX, 0x01);
    dump_3.EFL = WithStatus(start_state.EFL, 0x011);
    return RegisterDump(dump_1) + RegisterDump(dump_2) + RegisterDump(dump_3);
}

std::string Incdec() {
    const StartState& start = carry_start_state;
    const std::uint32_t carry = start.EFL & flag_CF;
    RegisterSnapshot dump_1 = Untouched(start, incdec_dump_1);
    dump_1.EAX = WithLow16(start.EAX, 0x1001);
    dump_1.EFL = WithStatus(start.EFL, 0x000 | carry);
    RegisterSnapshot dump_2 = Untouched(start, incdec_dump_2);
    dump_2.EAX = WithLow16(start.EAX, 0x1000);
    dump_2.EFL = WithStatus(start.EFL, 0x004 | carry);
    return RegisterDump(dump_1) + RegisterDump(dump_2);
}

std::string Expression() {
    RegisterSnapshot dump = Untouched(start_state, expression_dump_1);
    dump.EAX = 0xFFFFFFFA;  // -6
    dump.EBX = 0xFFFFFFEB;  // -21
    dump.EFL = WithStatus(start_state.EFL, 0x094);
    return RegisterDump(dump);
}

std::string Offsetloads() {
    const std::uint32_t array1 = data_base;
    const std::uint32_t array2 = data_base + 8;
    RegisterSnapshot dump_1 = Untouched(start_state, offsetloads_dump_1);
    dump_1.EAX = array1;
    dump_1.EBX = 0x00200010;
    dump_1.ECX = 0x30002000;
    dump_1.EDX = 0x00300020;
    dump_1.ESI = array1;
    dump_1.EDI = array2;
    RegisterSnapshot dump_2 = dump_1;
    dump_2.EIP = offsetloads_dump_2;
    dump_2.EAX = array2;
    dump_2.EBX = 0xFDFFFEFF;
    dump_2.ECX = 0xFFFDFFFE;
    dump_2.EDX = 0xFCFFFDFF;
    return RegisterDump(dump_1) + RegisterDump(dump_2);
}

std::string Arraysum() {
    const std::uint32_t word_array = data_base;
    RegisterSnapshot dump = Untouched(start_state, arraysum_dump_1);
    dump.EAX = 0x00000021;
    dump.ECX = 0;
    dump.EDI = word_array + 14;
    // The last ADD EDI, 2 leaves CF, SF, ZF and OF clear; PF follows the low
    // byte of EDI, AF a carry out of its low four bits.
    std::uint32_t status = 0;
    if (std::popcount(dump.EDI & 0xFFu) % 2 == 0) {
        status |= flag_PF;
    }
    if (((word_array + 12) & 0xFu) >= 0xE) {
        status |= flag_AF;
    }
    dump.EFL = WithStatus(start_state.EFL, status);
    return RegisterDump(dump);
}

std::string Stringcopy() {
    return "\r\nDump of offset " + Hex32(data_base + 26) + "\r\n" +
           "-------------------------------\r\n" +
           "54 68 69 73 20 69 73 20 74 68 65 20 73 6F 75 72 \r\n" +
           "63 65 20 73 74 72 69 6E 67 \r\n";
}

struct Demo {
    std::string program;
    std::string output;
    std::size_t length;
};

void PrintTo(const Demo& demo, std::ostream* out) { *out << demo.program; }

std::vector<Demo> Demos() {
    return {
        {"carryflags", Carryflags(), 3 * 174}, {"incdec", Incdec(), 2 * 174},
        {"expression", Expression(), 174},     {"offsetloads", Offsetloads(), 2 * 174},
        {"arraysum", Arraysum(), 174},         {"stringcopy", Stringcopy(), 139},
    };
}

TEST(DemoProgramsPipedTest, WriteTheirDumpsByteForByte) {
    for (const Demo& demo : Demos()) {
        SCOPED_TRACE(demo.program);
        ASSERT_EQ(demo.output.size(), demo.length);
        const RunResult result = RunProgram(ProgramPath(demo.program));
        EXPECT_EQ(result.status, ExitStatus::Exited(0));
        EXPECT_EQ(result.output, demo.output);
        EXPECT_EQ(result.errors, "");
    }
}

TEST(DemoProgramsPipedTest, PrintTheSameTextOnEveryRun) {
    for (const Demo& demo : Demos()) {
        SCOPED_TRACE(demo.program);
        const RunResult first = RunProgram(ProgramPath(demo.program));
        const RunResult second = RunProgram(ProgramPath(demo.program));
        EXPECT_EQ(first.output, second.output);
    }
}

TEST(DemoProgramsPipedTest, EndNormallyWhenOutputIsRefused) {
    for (const Demo& demo : Demos()) {
        ExpectEndsCleanlyWhenOutputIsRefused(demo.program);
    }
}

// What a terminal shows of text with CR LF line ends and lines shorter than
// the screen, as the harness renders it: trailing blanks and empty rows left
// out, the cursor at the start of the row after the last line break.
std::string ScreenOf(const std::string& text) {
    std::vector<std::string> rows{""};
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text.compare(at, 2, "\r\n") == 0) {
            rows.emplace_back();
            ++at;
        } else {
            rows.back() += text[at];
        }
    }
    const int cursor_row = static_cast<int>(rows.size()) - 1;
    for (std::string& row : rows) {
        row.erase(row.find_last_not_of(' ') + 1);
    }
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
    }
    std::string screen;
    for (const std::string& row : rows) {
        screen += row + "|\n";
    }
    return screen + "cursor " + std::to_string(cursor_row) + ",0\n";
}

class DemoProgramsTest : public PtyTest, public ::testing::WithParamInterface<Demo> {};

TEST_P(DemoProgramsTest, ShowTheirDumpsOnTheTerminal) {
    const Demo& demo = GetParam();
    PtySession session(ProgramPath(demo.program));
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(RenderScreen(session.Screen()), ScreenOf(demo.output));
}

INSTANTIATE_TEST_SUITE_P(Programs, DemoProgramsTest, ::testing::ValuesIn(Demos()),
                         [](const ::testing::TestParamInfo<Demo>& info) {
                             return info.param.program;
                         });

}  // namespace
}  // namespace e2e
