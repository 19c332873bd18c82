// The layer's own delivery of keys and lines, on the recording double's
// keyboard whose bytes arrive at set moments of a fake clock: the 50 ms that
// decide what belongs to an Esc, and a pipe's lines at the 4095-character
// limit however the pipe hands them over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <console80/console.h>
#include "tests/support/fake_platform.h"

namespace {

// Bytes and the pauses before them, as typed or written.
struct Burst {
    long pause_ms;
    std::string bytes;
};

void Schedule(const std::vector<Burst>& bursts) {
    for (const Burst& burst : bursts) {
        fake::Pause(burst.pause_ms);
        fake::Arrive(burst.bytes);
    }
}

// Runs of a character written once with their length, so that a failure
// shows a line of thousands of characters in a few.
std::string Runs(const std::string& text) {
    std::string runs;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at;
        while (end < text.size() && text[end] == text[at]) ++end;
        if (end - at > 3) {
            runs += text[at];
            runs += '*';
            runs += std::to_string(end - at);
            runs += ' ';
        } else {
            runs.append(text, at, end - at);
        }
        at = end;
    }
    return runs;
}

class DeliveryTest : public ::testing::Test {
protected:
    void SetUp() override { fake::Reset(); }
};

TEST_F(DeliveryTest, AKeyWithinFiftyMillisecondsAfterEscBelongsToIt) {
    struct Case {
        const char* what;
        std::vector<Burst> typed;
        std::string keys;  // what ReadKeystroke gives, one key a call, until the end
        long clock_ms;     // when the last key was taken
    };
    const Case cases[] = {
        {"Esc alone", {{0, "\x1b"}, {200, "x"}}, "\x1bx", 200},
        {"an arrow in one write", {{0, "\x1b[Ax"}}, "x", 0},
        {"Alt+x: x 50 ms after Esc", {{0, "\x1b"}, {50, "x"}}, "x", 50},
        {"x 51 ms after Esc", {{0, "\x1b"}, {51, "x"}}, "\x1bx", 51},
        {"each byte of a sequence within 50 ms of the one before",
         {{0, "\x1b"}, {40, "["}, {40, "1"}, {40, ";5C"}, {0, "y"}},
         "y",
         120},
        {"a sequence broken off by a pause", {{0, "\x1b["}, {60, "Ax"}}, "Ax", 60},
        {"a mouse report of the old form takes three bytes", {{0, "\x1b[M !!x"}}, "x", 0},
        {"ESC [ 0 M is no mouse report", {{0, "\x1b[0Mabc"}}, "abc", 0},
        {"the Linux console's F1 is one key", {{0, "\x1b[[Ax"}}, "x", 0},
        {"rxvt's Shift+Home is one key", {{0, "\x1b[7$x"}}, "x", 0},
        {"an old xterm's Ctrl+Left is one key", {{0, "\x1bO5Dx"}}, "x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::Reset();
        fake::InputSetup terminal;
        terminal.kind = fake::InputKind::kTerminal;
        fake::UseInput(terminal);
        Schedule(c.typed);
        std::string keys;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            keys += static_cast<char>(ReadKeystroke());
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(fake::Now(), c.clock_ms);
        EXPECT_EQ(fake::BytesUnread(), 0u);
    }
}

TEST_F(DeliveryTest, APipesLineOfTheLimitIsOneLineHoweverItArrives) {
    const std::string limit(4095, 'a');
    struct Case {
        const char* what;
        std::size_t read_limit;
        std::vector<Burst> written;
        std::vector<std::string> lines;  // each console read's delivery
    };
    const Case cases[] = {
        {"at once", 0, {{0, limit + "\n"}}, {"a*4095 \r\n"}},
        {"its LF in a later read", 4095, {{0, limit + "\n"}}, {"a*4095 \r\n"}},
        {"its LF after a pause", 0, {{0, limit}, {10, "\n"}}, {"a*4095 \r\n"}},
        {"its CR LF after a pause", 0, {{0, limit.substr(1) + "\r"}, {10, "\n"}}, {"a*4094 \r\n"}},
        {"two characters longer, a byte a read",
         1,
         {{0, limit + "bc\n"}},
         {"a*4095 \r\n", "bc\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::Reset();
        fake::InputSetup pipe;
        pipe.kind = fake::InputKind::kPipe;
        pipe.read_limit = c.read_limit;
        fake::UseInput(pipe);
        Schedule(c.written);
        std::vector<std::string> lines;
        static char buffer[5000];
        for (;;) {
            console80::platform::DWORD delivered = 0;
            console80::platform::ReadConsoleA(fake::input_handle, buffer, sizeof buffer, &delivered,
                                              nullptr);
            if (delivered == 0) break;
            lines.push_back(Runs(std::string(buffer, delivered)));
        }
        EXPECT_EQ(lines, c.lines);
    }
}

}  // namespace
