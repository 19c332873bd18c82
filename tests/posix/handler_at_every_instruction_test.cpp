// A signal handler at every instruction of the code that publishes what a
// handler reads, as the build compiled it: the bytes that leave an edited
// entry before an end or a stop. The processor's trap flag raises SIGTRAP
// after each instruction; the run is made once for each instruction, with a
// handler that leaves the entry as a real one does at the k-th and at no
// other, so every point where a signal can land is tried from the same state.
// A compiler that moved a store of the record past the one that shows it
// makes a handler there write a sequence that mixes two entries, which the
// terminal then gets.
#include <gtest/gtest.h>

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/editing/line_drawing.h"
#include "platform/posix/internal.h"
#include "tests/support/pty_child.h"

namespace {

namespace posix = console80::platform::posix;

#if defined(__x86_64__) || defined(__i386__)

constexpr unsigned long trap_flag = 0x100;

volatile long trap_at = 0;  // the instruction after which the handler comes
volatile long traps = 0;

void Mark(char mark) { (void)!::write(STDOUT_FILENO, &mark, 1); }

// What a borrowed signal's default action does before an end or a stop,
// between marks; then the rest of the run goes on unstepped.
void OnTrap(int, siginfo_t*, void* context) {
    traps = traps + 1;
    if (traps != trap_at) {
        return;
    }
    Mark('<');
    posix::LeaveEditedEntry();
    Mark('>');
    static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EFL] &= ~trap_flag;
}

// Leaf functions with no frame, so that pushing the flags overwrites nothing
// of the compiler's below the stack pointer.
__attribute__((noinline)) void StartStepping() {
#if defined(__x86_64__)
    asm volatile("pushfq\n\torq $0x100, (%%rsp)\n\tpopfq" ::: "memory", "cc");
#else
    asm volatile("pushfl\n\torl $0x100, (%%esp)\n\tpopfl" ::: "memory", "cc");
#endif
}

__attribute__((noinline)) void StopStepping() {
#if defined(__x86_64__)
    asm volatile("pushfq\n\tandq $-257, (%%rsp)\n\tpopfq" ::: "memory", "cc");
#else
    asm volatile("pushfl\n\tandl $-257, (%%esp)\n\tpopfl" ::: "memory", "cc");
#endif
}

console80::editing::DrawnRows RowsBelowCursor(long count) {
    console80::editing::DrawnRows rows;
    rows.cursor_row = 0;
    rows.last_row = count;
    return rows;
}

// What leaving an entry drawn `count` rows below the cursor writes.
std::string LeavingBytes(long count) {
    // Appended: g++ -O3 takes a text put in front of a string for an
    // overlapping copy (-Wrestrict), which fails the plain Release build.
    std::string bytes = "\r";
    if (count > 0) {
        bytes += "\x1b[" + std::to_string(count) + "B";
    }
    return bytes + "\n";
}

// An entry whose bytes run past every other's, drawn first each time, so that
// a byte left over from it never looks like the one that belongs there.
constexpr long wide_entry = 99999999;

// For each instruction of `stepped`, from `prepare`'s state: "<" what the
// handler wrote ">", what a handler after the call writes, "|". Ends at the
// first run in which the call had no k-th instruction.
void RunWithHandlerAtEachInstruction(void (*prepare)(long), long before, void (*stepped)(long),
                                     long after) {
    struct sigaction trap {};
    trap.sa_sigaction = OnTrap;
    trap.sa_flags = SA_SIGINFO;
    sigemptyset(&trap.sa_mask);
    sigaction(SIGTRAP, &trap, nullptr);
    for (long k = 1;; ++k) {
        prepare(before);
        traps = 0;
        trap_at = k;
        StartStepping();
        stepped(after);
        StopStepping();
        trap_at = 0;
        if (traps < k) {
            posix::NoteNoEntry();
            return;
        }
        posix::LeaveEditedEntry();
        Mark('|');
    }
}

void DrawWideThen(long count) {
    posix::NoteEntryDrawn(RowsBelowCursor(wide_entry));
    posix::NoteEntryDrawn(RowsBelowCursor(count));
}

void Draw(long count) { posix::NoteEntryDrawn(RowsBelowCursor(count)); }

void DrawNone(long) { posix::NoteNoEntry(); }

struct SteppedRun {
    std::string by_handler;
    std::string after_call;
};

// The runs of one pair, as RunWithHandlerAtEachInstruction marks them.
std::vector<SteppedRun> RunsIn(const std::string& output, std::string* unparsed) {
    std::vector<SteppedRun> runs;
    std::size_t at = 0;
    while (at < output.size()) {
        const std::size_t open = output.find('<', at);
        const std::size_t close = output.find('>', open);
        const std::size_t end = output.find('|', close);
        if (open != at || close == std::string::npos || end == std::string::npos) {
            *unparsed = output.substr(at);
            break;
        }
        runs.push_back(
            {output.substr(open + 1, close - open - 1), output.substr(close + 1, end - close - 1)});
        at = end + 1;
    }
    return runs;
}

std::string Visible(const std::string& bytes) {
    std::string shown;
    for (const char byte : bytes) {
        if (byte == '\r') {
            shown += "\\r";
        } else if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\x1b') {
            shown += "ESC";
        } else {
            shown += byte;
        }
    }
    return shown;
}

// Counts of rows below the cursor, each of a length other than the one
// before it, so that a byte left from the last entry differs from the new one.
constexpr long entry_rows[] = {0, 7, 0, 12, 3, 4567, 0, 1, 89, 12345678, 0};

// Each run steps up to its handler, so a pair costs about n * n / 2 traps for
// n instructions: an unoptimised build, whose n is ten times an optimised
// one's (and which keeps its stores in order anyway), tries as many pairs as
// this many traps allow, the first at least.
constexpr std::size_t trap_budget = 200000;

TEST(HandlerAtEveryInstructionTest, LeavesAnEntryJustRedrawnWhole) {
    std::size_t traps_used = 0;
    for (std::size_t i = 0; i + 1 < std::size(entry_rows) && traps_used < trap_budget; ++i) {
        const long before = entry_rows[i];
        const long after = entry_rows[i + 1];
        const test_support::PtyRun pty = test_support::RunOnPty(
            [&] { RunWithHandlerAtEachInstruction(DrawWideThen, before, Draw, after); });
        ASSERT_EQ(pty.exit_status, 0);
        std::string unparsed;
        const std::vector<SteppedRun> runs = RunsIn(pty.output, &unparsed);
        ASSERT_EQ(unparsed, "");
        ASSERT_GE(runs.size(), 2u);
        traps_used += runs.size() * runs.size() / 2;
        int old_shown = 0;
        int new_shown = 0;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const SteppedRun& run = runs[k];
            SCOPED_TRACE("entry of " + std::to_string(before) + " rows, then of " +
                         std::to_string(after) + ", handler after instruction " +
                         std::to_string(k + 1) + ": wrote \"" + Visible(run.by_handler) +
                         "\", then \"" + Visible(run.after_call) + "\"");
            if (run.by_handler == LeavingBytes(before)) {
                ++old_shown;
                EXPECT_EQ(run.after_call, LeavingBytes(after));
            } else {
                ++new_shown;
                EXPECT_EQ(run.by_handler, LeavingBytes(after));
                EXPECT_EQ(run.after_call, "");
            }
        }
        // The handler came on both sides of the moment the new record showed.
        EXPECT_GT(old_shown, 0);
        EXPECT_GT(new_shown, 0);
    }
}

TEST(HandlerAtEveryInstructionTest, LeavesAnEntryJustWithdrawnWholeOrNotAtAll) {
    for (const long before : entry_rows) {
        const test_support::PtyRun pty = test_support::RunOnPty(
            [&] { RunWithHandlerAtEachInstruction(DrawWideThen, before, DrawNone, 0); });
        ASSERT_EQ(pty.exit_status, 0);
        std::string unparsed;
        const std::vector<SteppedRun> runs = RunsIn(pty.output, &unparsed);
        ASSERT_EQ(unparsed, "");
        int left = 0;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            SCOPED_TRACE("entry of " + std::to_string(before) +
                         " rows, handler after instruction " + std::to_string(k + 1) +
                         ": wrote \"" + Visible(runs[k].by_handler) + "\"");
            if (!runs[k].by_handler.empty()) {
                ++left;
                EXPECT_EQ(runs[k].by_handler, LeavingBytes(before));
            }
            EXPECT_EQ(runs[k].after_call, "");
        }
        EXPECT_GT(left, 0);
        EXPECT_LT(static_cast<std::size_t>(left), runs.size());
    }
}

#else

TEST(HandlerAtEveryInstructionTest, LeavesAnEntryJustRedrawnWhole) {
    GTEST_SKIP() << "stepping instruction by instruction needs the x86 trap flag";
}

#endif

}  // namespace
