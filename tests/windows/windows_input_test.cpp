// The Windows layer's input on the real console functions (under Wine on
// Linux): on a console, the console's own line and key reads; with standard
// input on a pipe, the same deliveries and echo as the POSIX layer gives, case
// for case. Each case runs in a child process.
//
// Ctrl+C as a key and Esc alone cannot be typed into Wine's console; the
// library's unit tests cover both on the platform double.
#include <gtest/gtest.h>

#include <string>

#include <console80/console.h>
#include "platform/platform.h"
#include "tests/support/piped_input_cases.h"
#include "tests/support/windows_child.h"

namespace {

using namespace piped_input;
using windows_child::ConsoleCursor;
using windows_child::ConsoleRow;
using windows_child::Where;

// Steps travel to the child as words: r82 (a read of 82), f, m0, k, p.
std::string Encode(const std::vector<Step>& steps) {
    std::string words;
    for (const Step& step : steps) {
        if (!words.empty()) words += ' ';
        switch (step.kind) {
            case Step::kRead: words += 'r' + std::to_string(step.number); break;
            case Step::kFlush: words += 'f'; break;
            case Step::kMode: words += 'm' + std::to_string(step.number); break;
            case Step::kReadKeystroke: words += 'k'; break;
            case Step::kWaitForEnter: words += 'p'; break;
            case Step::kReady: words += 'y'; break;
            case Step::kAttribute:
            case Step::kText:
            case Step::kCall: break;  // only the POSIX layer's tests take these
        }
    }
    return words;
}

std::vector<Step> Decode(const std::string& words) {
    std::vector<Step> steps;
    std::size_t at = 0;
    while (at < words.size()) {
        std::size_t end = words.find(' ', at);
        if (end == std::string::npos) end = words.size();
        const char kind = words[at];
        const auto number = static_cast<DWORD>(end > at + 1 ? std::stoul(words.substr(at + 1)) : 0);
        switch (kind) {
            case 'r': steps.push_back(Read(number)); break;
            case 'f': steps.push_back(Flush()); break;
            case 'm': steps.push_back(Mode(number)); break;
            case 'k': steps.push_back(Keystroke()); break;
            case 'p': steps.push_back(Pause()); break;
            default: steps.push_back(Ready()); break;
        }
        at = end + 1;
    }
    return steps;
}

// Each delivery as its length, a colon and its bytes.
std::string TakeSteps(const std::string& words) {
    std::string report;
    for (const Step& step : Decode(words)) {
        std::string delivery;
        if (TakeStep(step, delivery)) report += std::to_string(delivery.size()) + ":" + delivery;
    }
    return report;
}
const bool steps = windows_child::Register("steps", TakeSteps);

std::vector<std::string> Deliveries(const std::string& report) {
    std::vector<std::string> deliveries;
    std::size_t at = 0;
    while (at < report.size()) {
        const std::size_t colon = report.find(':', at);
        const std::size_t length = std::stoul(report.substr(at, colon - at));
        deliveries.push_back(report.substr(colon + 1, length));
        at = colon + 1 + length;
    }
    return deliveries;
}

void ExpectPipedRuns(const std::vector<LineCase>& cases) {
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = windows_child::Start("steps", Encode(c.steps), Where::kPipes, c.input);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exit_code, 0u);
        EXPECT_EQ(Deliveries(run.report), c.deliveries);
        EXPECT_EQ(run.output, c.echo);
    }
}

TEST(WindowsPipedInputTest, LinesAreDeliveredLikeTypedOnesWithCrLfAndEchoed) {
    ExpectPipedRuns(LineCases());
}

TEST(WindowsPipedInputTest, KeysAreReadOneAtATime) { ExpectPipedRuns(KeyCases()); }

TEST(WindowsPipedInputTest, AtTheEndOfInputTheLibraryNeitherWaitsNorSpins) {
    ExpectPipedRuns({EndOfInputCase()});
    SCOPED_TRACE("input from the null device");
    const LineCase end = EndOfInputCase();
    const auto run = windows_child::Start("steps", Encode(end.steps), Where::kFile);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(Deliveries(run.report), end.deliveries);
    EXPECT_EQ(run.output, end.echo);
}

TEST(WindowsPipedInputTest, WaitForEnterReadsPastLinesWithText) {
    ExpectPipedRuns({WaitForEnterCase()});
}

// ------------------------------------------------------------- on a console

std::string ConsoleLines(const std::string& words) {
    const std::string deliveries = TakeSteps(words);
    return deliveries + "|" + ConsoleRow(0) + "|" + ConsoleRow(1) + "|" + ConsoleCursor();
}
const bool console_lines = windows_child::Register("console_lines", ConsoleLines);

TEST(WindowsConsoleInputTest, ALineIsDeliveredWithCrLfCutAtTheCountAndEchoed) {
    const auto run =
        windows_child::Start("console_lines", "r5 r82 r82", Where::kConsole, "hello world\rnext\r");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.report, "5:hello8: world\r\n6:next\r\n|hello world|next|0,2");
}

std::string KeystrokeAndMode(const std::string&) {
    const console80::platform::HANDLE input =
        console80::platform::GetStdHandle(console80::platform::STD_INPUT_HANDLE);
    DWORD before = 0;
    DWORD after = 0;
    console80::platform::GetConsoleMode(input, &before);
    const int key = ReadKeystroke();
    console80::platform::GetConsoleMode(input, &after);
    return std::to_string(key) + " " + std::to_string(before == after) + " " +
           std::to_string((before & console80::platform::ENABLE_LINE_INPUT) != 0) + "|" +
           ConsoleRow(0) + "|" + ConsoleCursor();
}
const bool keystroke = windows_child::Register("keystroke", KeystrokeAndMode);

TEST(WindowsConsoleInputTest, ReadKeystrokeTakesOneKeyWithoutEchoAndPutsTheModeBack) {
    for (const auto& [typed, code] : {std::pair{"a", "97"}, std::pair{"\r", "13"}}) {
        SCOPED_TRACE(code);
        const auto run = windows_child::Start("keystroke", "", Where::kConsole, typed);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.report, std::string(code) + " 1 1||0,0");
    }
}

}  // namespace
