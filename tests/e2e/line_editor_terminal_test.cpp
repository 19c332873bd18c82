// The terminal's side of the line editor, on an 80 x 25 terminal: what the
// screen shows after the program's own signal handlers, continues, stops, the
// background and resizes, and the keys as a slow link delivers them.
#include <termios.h>

#include <csignal>
#include <string>
#include <vector>

#include "pty_session.h"
#include "target_command.h"

namespace e2e {
namespace {

std::string EditorFixture() { return E2E_EDITOR_FIXTURE_PATH; }

class LineEditorTerminalTest : public PtyTest {};

std::string Left(int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += "\x1b[D";
    return keys;
}

// A handler of the program's that writes through the library while the cursor
// stands in the middle of the entry: the entry is drawn again, whole, after
// what it wrote, and Enter's line break follows it. The read goes on after
// such a handler (SA_RESTART) or ends with EINTR; either way.
TEST_F(LineEditorTerminalTest, AHandlerThatWroteHasTheEntryDrawnAgainAfterIt) {
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "with SA_RESTART" : "without SA_RESTART");
        std::vector<std::string> options = {"usr1=write"};
        if (restart) options.push_back("restart");
        PtySession session(EditorFixture(), options);
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        session.Type("hello world");
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        session.Type(Left(5));
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        session.Signal(SIGUSR1);
        session.WaitForScreenText("[U]");
        ASSERT_EQ(session.WaitForInput(), kLineReadMode);
        session.Type("\r");
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_EQ(RenderScreen(session.Screen()),
                  "> hello {1:[U]}hello world|\n"
                  "[hello world]|\n"
                  "cursor 2,0\n"
                  "{1} fg=14 bg=1\n");
    }
}

}  // namespace
}  // namespace e2e
