// The programs in assembly as processes: each assembler's greeting, its
// exact bytes on a pipe and its screen on an 80 x 25 terminal.
#include <string>
#include <vector>

#include "pty_session.h"

namespace e2e {
namespace {

struct Greeting {
    std::string program;
    std::string output;
};

void PrintTo(const Greeting& greeting, std::ostream* out) { *out << greeting.program; }

std::vector<Greeting> Greetings() {
    std::vector<Greeting> greetings{
        {"assembly/hello_gas", "Hello from GNU as\r\n42 0000002A\r\n"},
    };
#if defined(E2E_ASSEMBLY_NASM)
    greetings.push_back({"assembly/hello_nasm", "Hello from NASM\r\n42 0000002A\r\n"});
#endif
    return greetings;
}

TEST(AssemblyProgramsPipedTest, GreetByteForByte) {
    for (const Greeting& greeting : Greetings()) {
        SCOPED_TRACE(greeting.program);
        const RunResult result = RunProgram(ProgramPath(greeting.program));
        EXPECT_EQ(result.status, ExitStatus::Exited(0));
        EXPECT_EQ(result.output, greeting.output);
        EXPECT_EQ(result.errors, "");
    }
}

class AssemblyGreetingTest : public PtyTest, public ::testing::WithParamInterface<Greeting> {};

TEST_P(AssemblyGreetingTest, ShowsItOnTheTerminal) {
    const Greeting& greeting = GetParam();
    PtySession session(ProgramPath(greeting.program));
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    const std::string first_line = greeting.output.substr(0, greeting.output.find('\r'));
    // The greeting in bright green (attribute 0x0A), the number in grey.
    EXPECT_EQ(RenderScreen(session.Screen()),
              "{1:" + first_line + "}|\n42 0000002A|\ncursor 2,0\n{1} fg=10 bg=default\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, AssemblyGreetingTest, ::testing::ValuesIn(Greetings()),
                         [](const ::testing::TestParamInfo<Greeting>& info) {
                             return info.param.program.substr(info.param.program.find('/') + 1);
                         });

}  // namespace
}  // namespace e2e
