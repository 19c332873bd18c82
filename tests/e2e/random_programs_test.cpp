// randomints, randomletters and randomplaces on an 80 x 25 terminal and on
// pipes: never seeded, they write the same sequences on every run.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <future>
#include <regex>
#include <string>
#include <vector>

#include "pty_session.h"
#include "target_command.h"

namespace e2e {
namespace {

// ------------------------------------------------------- Expected sequences

const std::string kIntsHeading = "Generating 50 random integers between -20 and +20:";
const std::string kIntsLine =
    "+15+0+14+11+14+9+4+15+6+17"
    "+8+9+6+12+7+5+6+16+16+6"
    "+17+11+17+2+0-6-12-18-16-2"
    "-15-16-17-20-4-10-15-17-13-18"
    "-16-16-11-5-1-2-19-11+0-18";
const std::string kPrompt = "Press [Enter] to continue...";

const std::string kLettersHeading =
    "Generating 20 random strings between of Blocks consisting of ten capital letters: ";
const std::vector<std::string> kLetterLines = {
    "TCRHHPIXXT", "QCNQGMVTCH", "WXHXPNQKGR", "WWMCCNEOUV", "LKRYTTFDWS",
    "JNTMVITADO", "BJAFPLTDIU", "QTSPPLWKNJ", "UYECAAKLAH", "JPNJVHSMYV",
    "BAPKXRCMPN", "BGOPDDHJVH", "IAKXXHWGCM", "MRFSLOYJMV", "PXBICUWFPJ",
    "XWVIPXHKHW", "UUDTDHNELQ", "VJSVRQEMCQ", "SRVTIGXBHT", "MVYBRADSHB",
};

struct Place {
    int row;
    int col;
    friend bool operator==(const Place&, const Place&) = default;
};
std::ostream& operator<<(std::ostream& out, const Place& place) {
    return out << '(' << place.row << ',' << place.col << ')';
}

const std::vector<Place> kFirstPlaces = {
    {4, 2}, {7, 7}, {7, 0}, {8, 8}, {3, 4}, {6, 7}, {8, 6}, {1, 7}, {1, 4}, {2, 7},
    {7, 3}, {2, 8}, {0, 8}, {1, 0}, {6, 7}, {7, 7}, {7, 7}, {7, 8}, {4, 4}, {0, 6},
};
constexpr Place kLastPlace{2, 6};
constexpr int kPlacements = 100;
constexpr auto kPause = std::chrono::milliseconds(300);

// ------------------------------------------- The generator, written afresh

// The formula the programs' library implements: a step of x * 214013 + 2531011
// modulo 2^32 from state 1, the new state rotated right by 8 bits.
class ReferenceGenerator {
public:
    std::uint32_t Below(std::uint32_t n) {
        state_ = state_ * 214013u + 2531011u;
        return std::rotr(state_, 8) % n;
    }

private:
    std::uint32_t state_ = 1;
};

// The sign appended to, not put in front of, the digits: GCC's -O3 takes a
// literal put in front of a temporary string for an overlapping copy.
std::string Signed(int value) {
    std::string text = value < 0 ? "" : "+";
    text += std::to_string(value);
    return text;
}

std::string DerivedIntsLine() {
    ReferenceGenerator generator;
    std::string line;
    for (int i = 0; i < 25; ++i) line += Signed(static_cast<int>(generator.Below(21)));
    for (int i = 0; i < 25; ++i) line += Signed(static_cast<int>(generator.Below(21)) - 20);
    return line;
}

std::vector<std::string> DerivedLetterLines() {
    ReferenceGenerator generator;
    std::vector<std::string> lines(20);
    for (std::string& line : lines) {
        for (int i = 0; i < 10; ++i) line += static_cast<char>('A' + generator.Below(25));
    }
    return lines;
}

std::vector<Place> DerivedPlaces() {
    ReferenceGenerator generator;
    std::vector<Place> places(kPlacements);
    for (Place& place : places) {
        place.row = static_cast<int>(generator.Below(10));
        place.col = static_cast<int>(generator.Below(10));
    }
    return places;
}

TEST(RandomSequencesTest, TheTablesFollowFromTheGeneratorFormula) {
    EXPECT_EQ(kIntsLine.size(), 130u);
    EXPECT_EQ(DerivedIntsLine(), kIntsLine);
    EXPECT_EQ(DerivedLetterLines(), kLetterLines);
    const std::vector<Place> places = DerivedPlaces();
    EXPECT_EQ(std::vector<Place>(places.begin(), places.begin() + 20), kFirstPlaces);
    EXPECT_EQ(places.back(), kLastPlace);
}

// ------------------------------------------------------------- On a terminal

class RandomProgramsTest : public PtyTest {};

std::string Row(const std::string& text) { return text + "|\n"; }

TEST_F(RandomProgramsTest, RandomintsWritesItsLineAndClearsTheScreenAfterAnEmptyLine) {
    PtySession session(ProgramPath("randomints"));
    EXPECT_EQ(session.WaitForInput(), kLineReadMode);
    EXPECT_EQ(RenderScreen(session.Screen(), {.attributes = false}),
              Row(kIntsHeading) + Row(kIntsLine.substr(0, 80)) + Row(kIntsLine.substr(80)) +
                  Row(kPrompt) + "cursor 4,0\n");

    session.Type("x\r");
    EXPECT_EQ(session.WaitForInput(), kLineReadMode) << "a line with text does not end the wait";
    EXPECT_EQ(session.Screen().RowText(4).substr(0, 2), "x ");
    EXPECT_EQ(session.Screen().cursor, (Cursor{5, 0}));

    session.Type("\r");
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(RenderScreen(session.Screen(), {.attributes = false}), "cursor 0,0\n");
}

TEST_F(RandomProgramsTest, RandomlettersWritesTwentyLinesWithoutZ) {
    PtySession session(ProgramPath("randomletters"));
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    const ScreenSnapshot screen = session.Screen();
    // The heading is 82 characters: the terminal wraps its ": " onto row 1.
    std::string expected = Row(kLettersHeading.substr(0, 80)) + Row(":");
    for (const std::string& line : kLetterLines) expected += Row(line);
    // The empty line under the block is row 22; the cursor rests below it.
    EXPECT_EQ(RenderScreen(screen, {.attributes = false}), expected + "cursor 23,0\n");
    EXPECT_EQ(screen.RowText(0) + screen.RowText(1).substr(0, 2), kLettersHeading);
    for (int row = 2; row <= 21; ++row) {
        EXPECT_EQ(screen.RowText(row).find('Z'), std::string::npos) << "row " << row;
    }
}

// The places in the order the letter was put there, read off a replay of the
// terminal's stream: each 'A' byte that draws an A in the cell at the cursor.
// Under Wine the stream is the console host's, whose cursor moves also end in
// 'A', so the screen, not the bytes, tells a letter from a move.
std::vector<Place> PlacesDrawn(const std::string& output) {
    std::vector<Place> places;
    ScreenReplay replay;
    std::size_t from = 0;
    for (std::size_t at = output.find('A'); at != std::string::npos;
         at = output.find('A', at + 1)) {
        replay.Write(output.substr(from, at - from));
        const ScreenSnapshot before = replay.Screen();
        replay.Write("A");
        from = at + 1;
        const Cursor cursor = before.cursor;
        if (before.At(cursor.row, cursor.col).text != "A" &&
            replay.Screen().At(cursor.row, cursor.col).text == "A") {
            places.push_back({cursor.row, cursor.col});
        }
    }
    return places;
}

TEST_F(RandomProgramsTest, RandomplacesPutsTheLetterAtItsHundredPlaces) {
    const auto start = std::chrono::steady_clock::now();
    PtySession session(ProgramPath("randomplaces"));
    EXPECT_EQ(session.WaitForExit(std::chrono::seconds(90)), ExitStatus::Exited(0));
    const auto elapsed = std::chrono::steady_clock::now() - start;

    const std::vector<Place> places = PlacesDrawn(session.RawOutput());
    ASSERT_EQ(places.size(), static_cast<std::size_t>(kPlacements));
    EXPECT_EQ(std::vector<Place>(places.begin(), places.begin() + 20), kFirstPlaces);
    EXPECT_EQ(places.back(), kLastPlace);
    const std::vector<Place> derived = DerivedPlaces();
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(places[i], derived[i]) << "placement " << i + 1;
    }
    for (const Place& place : places) {
        EXPECT_TRUE(place.row < 10 && place.col < 10) << place;
    }

    // The last letter stays alone on the cleared screen.
    EXPECT_EQ(RenderScreen(session.Screen(), {.attributes = false}),
              "|\n|\n      A|\ncursor 2,7\n");
    EXPECT_GE(elapsed, kPlacements * kPause);
}

// -------------------------------------------------------------- On pipes

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Off a terminal cursor moves write nothing; the blanks of a clear remain.
const std::string kBlankScreen(2000, ' ');

TEST(RandomProgramsPipedTest, WriteExactlyTheirSequences) {
    struct Case {
        std::string program;
        std::string output;
    };
    const Case cases[] = {
        {"randomints", Lines({kIntsHeading, kIntsLine, kPrompt}) + kBlankScreen},
        {"randomletters", Lines({kLettersHeading}) + Lines(kLetterLines) + "\r\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.program);
        const RunResult result = RunProgram(ProgramPath(row.program));
        EXPECT_EQ(result.status, ExitStatus::Exited(0));
        EXPECT_EQ(result.output, row.output);
        EXPECT_EQ(result.errors, "");
    }
}

// randomplaces lasts its 100 pauses whatever happens to its output, so its two
// runs go side by side with the others rather than one after another.
TEST(RandomProgramsPipedTest, EndNormallyWhenOutputIsRefused) {
    const std::string randomplaces = ProgramPath("randomplaces");
    std::vector<std::future<RunResult>> paced;
    for (const Output output : refused_outputs) {
        paced.push_back(std::async(std::launch::async, [&randomplaces, output] {
            return RunProgram(randomplaces,
                              {.output = output, .timeout = std::chrono::seconds(90)});
        }));
    }
    for (const std::string program : {"randomints", "randomletters"}) {
        ExpectEndsCleanlyWhenOutputIsRefused(program);
    }
    for (std::size_t i = 0; i < paced.size(); ++i) {
        SCOPED_TRACE(DescribeRefusal("randomplaces", refused_outputs[i]));
        ExpectEndedCleanly(paced[i].get());
    }
}

struct TimedOutput {
    std::string bytes;
    // When each 'A' came out of the pipe, from the start of the run.
    std::vector<std::chrono::steady_clock::duration> letter_times;
    int wait_status = -1;
};

// Runs a program with its output on a pipe, noting when each letter arrives.
TimedOutput RunTimed(const std::string& path, std::chrono::seconds timeout) {
    TimedOutput result;
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return result;
    std::vector<std::string> command = test_support::TargetCommand(path);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    const auto deadline = start + timeout;
    char chunk[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd readable{pipe_ends[0], POLLIN, 0};
        if (::poll(&readable, 1, 100) <= 0) continue;
        const ssize_t got = ::read(pipe_ends[0], chunk, sizeof chunk);
        if (got <= 0) break;
        const auto now = std::chrono::steady_clock::now() - start;
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] == 'A') result.letter_times.push_back(now);
        }
        result.bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(pipe_ends[0]);
    ExitStatus status;
    if (!ReapBefore(pid, std::chrono::steady_clock::now() + std::chrono::seconds(5), status)) {
        KillAndReap(pid);
        return result;
    }
    result.wait_status = status.code;
    return result;
}

// Every letter leaves before its pause, not all of them at the exit: the k-th
// can only arrive once k - 1 pauses have passed since the first. One pause of
// slack allows for the first being read late.
TEST(RandomProgramsPipedTest, RandomplacesWritesEachLetterBeforeItsPause) {
    const TimedOutput run = RunTimed(ProgramPath("randomplaces"), std::chrono::seconds(90));
    EXPECT_EQ(run.wait_status, 0);
    std::string expected;
    for (int i = 0; i < kPlacements; ++i) expected += kBlankScreen + "A";
    EXPECT_EQ(run.bytes, expected);
    ASSERT_EQ(run.letter_times.size(), static_cast<std::size_t>(kPlacements));
    for (int k = 1; k < kPlacements; ++k) {
        EXPECT_GE(run.letter_times[k] - run.letter_times[0], (k - 1) * kPause)
            << "letter " << k + 1;
    }
}

}  // namespace
}  // namespace e2e
