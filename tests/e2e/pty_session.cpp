#include "pty_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "target_command.h"
#include "test_environment.h"
#include "utf8.h"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// How long a wait for a condition sleeps between looks, unless output comes.
constexpr int kPollMs = 5;
// Under Wine, how long the output stays quiet while no thread of the program
// and its console host wakes, before a read of the host's counts as the
// program's.
constexpr int kQuietMs = 20;

void WriteAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;  // the child has gone: nobody reads this any more
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

// A whole small /proc file, read with plain open/read: the process may vanish meanwhile.
std::string ReadProcFile(const std::string& path) {
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string contents;
    if (!fd.IsOpen()) return contents;
    char buffer[512];
    ssize_t got;
    while ((got = read(fd.get(), buffer, sizeof buffer)) > 0) {
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    return contents;
}

struct ProcessState {
    char state = '?';
    pid_t group = -1;
};

// /proc/PID/stat: "pid (comm) state ppid pgrp ..."; comm may hold blanks and parentheses.
ProcessState ReadProcessState(const std::string& pid) {
    const std::string stat = ReadProcFile("/proc/" + pid + "/stat");
    const auto comm_end = stat.rfind(')');
    ProcessState result;
    if (comm_end == std::string::npos) return result;
    int parent = 0;
    int group = 0;
    if (std::sscanf(stat.c_str() + comm_end + 1, " %c %d %d", &result.state, &parent, &group) ==
        3) {
        result.group = group;
    }
    return result;
}

struct SystemCall {
    long number = -1;
    unsigned long first_argument = 0;
};

// /proc/PID/syscall: "NR arg1 arg2 ..." while blocked in a system call.
SystemCall ReadSystemCall(const std::string& pid) {
    const std::string syscall = ReadProcFile("/proc/" + pid + "/syscall");
    SystemCall call;
    if (std::sscanf(syscall.c_str(), "%ld %lx", &call.number, &call.first_argument) != 2) {
        return {};
    }
    return call;
}

// What a child of ours is left doing on a pipe of its own, so that its system
// call can be read off /proc.
enum class PipeCall { kRead, kWrite };

// Fills the pipe until a write would block; leaves it blocking again.
void FillPipe(int write_end) {
    const char byte = 0;
    const int flags = fcntl(write_end, F_GETFL);
    fcntl(write_end, F_SETFL, flags | O_NONBLOCK);
    while (write(write_end, &byte, 1) == 1) {
    }
    fcntl(write_end, F_SETFL, flags);
}

// The number /proc/PID/syscall shows for a read or a write: the kernel's own,
// which is not this build's SYS_read or SYS_write for a 32-bit program or one
// under an emulator of another processor. Read off a child of ours blocked in
// a read of an empty pipe, or in a write into a full one.
long ObserveCallNumber(PipeCall call_kind) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    Fd read_end(ends[0]);
    Fd write_end(ends[1]);
    const bool reading = call_kind == PipeCall::kRead;
    if (!reading) FillPipe(write_end.get());
    const pid_t child = fork();
    if (child < 0) {
        throw std::system_error(errno, std::generic_category(), "fork");
    }
    if (child == 0) {
        char byte = 0;
        if (reading) {
            (void)!read(read_end.get(), &byte, 1);
        } else {
            (void)!write(write_end.get(), &byte, 1);
        }
        _exit(0);
    }
    const unsigned long blocked_on = static_cast<unsigned long>(reading ? ends[0] : ends[1]);
    const std::string pid = std::to_string(child);
    const auto deadline = Clock::now() + kDefaultTimeout;
    long number = -1;
    while (number < 0 && Clock::now() < deadline) {
        const SystemCall call = ReadSystemCall(pid);
        if (ReadProcessState(pid).state == 'S' && call.number >= 0 &&
            call.first_argument == blocked_on) {
            number = call.number;
        } else {
            std::this_thread::sleep_for(1ms);
        }
    }
    KillAndReap(child);
    if (number < 0) {
        throw std::runtime_error(
            reading ? "a child blocked in a read of a pipe never showed in /proc"
                    : "a child blocked in a write of a pipe never showed in /proc");
    }
    return number;
}

long ReadNumber() {
    static const long number = ObserveCallNumber(PipeCall::kRead);
    return number;
}

bool IsBlockedInReadOf(const std::string& pid, dev_t device) {
    const SystemCall call = ReadSystemCall(pid);
    const unsigned long fd = call.first_argument;
    if (call.number != ReadNumber()) {
        return false;
    }
    struct stat file {};
    const std::string link = "/proc/" + pid + "/fd/" + std::to_string(fd);
    return stat(link.c_str(), &file) == 0 && S_ISCHR(file.st_mode) && file.st_rdev == device;
}

// How often a thread has left the processor, by its own wish or not
// (/proc/PID/task/TID/status): a thread asleep in a read whose count has not
// changed has slept in that read all along.
unsigned long long ContextSwitches(const std::string& thread) {
    const std::string status = ReadProcFile("/proc/" + thread + "/status");
    unsigned long long total = 0;
    for (const std::string_view field :
         {"\nvoluntary_ctxt_switches:", "\nnonvoluntary_ctxt_switches:"}) {
        const std::size_t at = status.find(field);
        if (at != std::string::npos)
            total += std::strtoull(status.c_str() + at + field.size(), nullptr, 10);
    }
    return total;
}

// The default flag comes first: a default colour also carries an index.
int ConsoleColour(const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        return kDefaultColour;
    }
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
        return ConsoleColourFromTerminalIndex(colour.indexed.idx);
    }
    return kOtherColour;
}

Cell CellOf(const VTermScreenCell& screen_cell) {
    Cell cell;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && screen_cell.chars[i] != 0; ++i) {
        cell.text += Utf8(screen_cell.chars[i]);
    }
    cell.width = screen_cell.width;
    cell.fg = ConsoleColour(screen_cell.fg, true);
    cell.bg = ConsoleColour(screen_cell.bg, false);
    cell.reverse = screen_cell.attrs.reverse != 0;
    cell.underline = screen_cell.attrs.underline != 0;
    cell.bold = screen_cell.attrs.bold != 0;
    return cell;
}

// The screen as the emulator holds it after the output written to it so far.
ScreenSnapshot SnapshotOf(VTerm* vterm) {
    ScreenSnapshot snapshot;
    vterm_get_size(vterm, &snapshot.rows, &snapshot.cols);
    const VTermScreen* screen = vterm_obtain_screen(vterm);
    for (int row = 0; row < snapshot.rows; ++row) {
        std::vector<Cell>& cells = snapshot.cells.emplace_back();
        for (int col = 0; col < snapshot.cols; ++col) {
            VTermScreenCell screen_cell{};
            vterm_screen_get_cell(screen, VTermPos{row, col}, &screen_cell);
            cells.push_back(CellOf(screen_cell));
            if (col > 0 && cells[col - 1].width == 2) {
                cells.back() = Cell{.text = "", .width = 0};
            }
        }
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm), &cursor);
    snapshot.cursor = {cursor.row, cursor.col};
    return snapshot;
}

VTerm* NewTerminal(int rows, int cols) {
    VTerm* vterm = vterm_new(rows, cols);
    vterm_set_utf8(vterm, 1);
    // An alternate screen, as xterm's (ESC [ ? 1049 h and l): off unless asked for.
    vterm_screen_enable_altscreen(vterm_obtain_screen(vterm), 1);
    vterm_screen_reset(vterm_obtain_screen(vterm), 1);  // the first input crashes without it
    return vterm;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

[[noreturn]] void ExecChild(char* const* argv, char* const* envp) {
    // The test process ignores SIGPIPE; the program gets the default back.
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv, envp);
    constexpr char message[] = "e2e: exec failed\r\n";
    (void)!write(STDERR_FILENO, message, sizeof message - 1);
    _exit(127);
}

}  // namespace

long ReadCallNumber() { return ReadNumber(); }

long WriteCallNumber() {
    static const long number = ObserveCallNumber(PipeCall::kWrite);
    return number;
}

std::ostream& operator<<(std::ostream& out, const TerminalMode& mode) {
    return out << (mode.canonical ? "canonical" : "non-canonical")
               << (mode.echo ? " echo" : " no-echo") << (mode.signals ? " signals" : " no-signals");
}

PtySession::PtySession(std::string path, std::vector<std::string> args, int rows, int cols)
    : path_(std::move(path)) {
    Start(test_support::TargetCommand(path_, args), rows, cols);
}

PtySession::PtySession(HostProgram, std::string path, std::vector<std::string> args)
    : path_(std::move(path)) {
    args.insert(args.begin(), path_);
    Start(std::move(args), 25, 80);
}

void PtySession::Start(std::vector<std::string> argv_strings, int rows, int cols) {
    // Built before the fork: the child may only make async-signal-safe calls.
    std::vector<std::string> environment = test_support::TestEnvironment();
    const std::vector<char*> argv = Pointers(argv_strings);
    const std::vector<char*> envp = Pointers(environment);

    vterm_.reset(NewTerminal(rows, cols));
    vterm_output_set_callback(
        vterm_.get(),
        [](const char* bytes, std::size_t count, void* session) {
            static_cast<PtySession*>(session)->Answer(bytes, count);
        },
        this);

    const test_support::PtyChild child = test_support::ForkOnPty(
        {static_cast<unsigned short>(rows), static_cast<unsigned short>(cols)});
    pid_ = child.pid;
    if (pid_ < 0) {
        throw std::system_error(errno, std::generic_category(), "a child on a new pseudo-terminal");
    }
    if (pid_ == 0) {
        ExecChild(argv.data(), envp.data());
    }
    master_.Reset(child.master);

    char name[64];
    struct stat terminal {};
    if (ptsname_r(master_.get(), name, sizeof name) != 0 || stat(name, &terminal) != 0) {
        const int error = errno;
        KillAndReap(pid_);
        throw std::system_error(error, std::generic_category(), "ptsname");
    }
    terminal_device_ = terminal.st_rdev;
    terminal_name_ = name;
}

void VTermDeleter::operator()(VTerm* vterm) const { vterm_free(vterm); }

ScreenReplay::ScreenReplay(int rows, int cols) : vterm_(NewTerminal(rows, cols)) {}

void ScreenReplay::Write(std::string_view bytes) {
    vterm_input_write(vterm_.get(), bytes.data(), bytes.size());
}

ScreenSnapshot ScreenReplay::Screen() const { return SnapshotOf(vterm_.get()); }

PtySession::~PtySession() {
    if (!exit_status_) {
        kill(-pid_, SIGKILL);  // the child leads its own session and process group
        KillAndReap(pid_);
    }
}

void PtySession::Answer(const char* bytes, std::size_t count) {
    if (answers_queries_) WriteAll(master_.get(), bytes, count);
}

bool PtySession::ReadTerminal(int wait_ms) {
    if (closed_) return false;
    pollfd ready{master_.get(), POLLIN, 0};
    const int count = poll(&ready, 1, wait_ms);
    if (count < 0 && errno != EINTR) {
        throw std::system_error(errno, std::generic_category(), "poll");
    }
    if (count <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(master_.get(), buffer, sizeof buffer);
    if (got > 0) {
        output_.append(buffer, static_cast<std::size_t>(got));
        vterm_input_write(vterm_.get(), buffer, static_cast<std::size_t>(got));
        return true;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    closed_ = true;  // EIO: no descriptor of the other side is open any more
    return false;
}

void PtySession::ReadUntilQuiet(Clock::time_point deadline) {
    while (Clock::now() < deadline &&
           ReadTerminal(std::min(kQuietMs, MillisecondsUntil(deadline)))) {
    }
}

// A poll of the master has the terminal pass on at once what the program has
// written to it: after this, every byte it wrote before now has been read.
void PtySession::ReadWhatWasWritten() {
    while (ReadTerminal(0)) {
    }
}

// A poll of the program's side has the terminal take in at once what was
// typed; then it says whether a read would get something. The side is opened
// by its name for that moment alone, so that the end of the program still
// closes every descriptor of it.
bool PtySession::KeysLeftToRead() const {
    const Fd terminal(open(terminal_name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!terminal.IsOpen()) return false;
    pollfd ready{terminal.get(), POLLIN, 0};
    return poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
}

// Every thread counts: under Wine the thread that reads the terminal is one of
// the console host's, beside threads that wait for the system.
ForegroundThreads PtySession::Foreground() const {
    ForegroundThreads seen;
    const pid_t foreground = tcgetpgrp(master_.get());
    if (foreground <= 0) return seen;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return seen;
    while (dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (ReadProcessState(pid).group != foreground) continue;
        DIR* tasks = opendir(("/proc/" + pid + "/task").c_str());
        if (tasks == nullptr) continue;
        while (dirent* task = readdir(tasks)) {
            const std::string tid = task->d_name;
            if (tid.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string thread = pid + "/task/" + tid;
            const bool asleep = ReadProcessState(thread).state == 'S';
            seen.all_asleep = seen.all_asleep && asleep;
            if (asleep && IsBlockedInReadOf(thread, terminal_device_)) {
                seen.readers.push_back({thread, ContextSwitches(thread)});
            }
        }
        closedir(tasks);
    }
    closedir(proc);
    return seen;
}

bool PtySession::IsReading(const ForegroundThreads& threads) const {
    // Before the console host's first read, its thread reads a terminal still
    // in line mode, whose cooked keys would never end a console read.
    if (kConsoleHostReads)
        return !threads.readers.empty() && threads.all_asleep && !Mode().canonical;
    return !threads.readers.empty();
}

// The program waits for a key when a thread of the terminal's foreground group
// sleeps in a read of it with nothing left for it to take, and has not woken
// (its count of context switches is the same) by the time everything written
// before that read has been read here. Under Wine every thread of the group
// sleeps as well, before and after a stretch of quiet output: the host reads
// the terminal before the program asks it for a line.
bool PtySession::IsWaitingForInput() {
    const ForegroundThreads before = Foreground();
    if (!IsReading(before) || KeysLeftToRead()) return false;
    const std::size_t seen = output_.size();
    if (kConsoleHostReads) {
        ReadUntilQuiet(Clock::now() + std::chrono::milliseconds(kQuietMs * 2));
    }
    ReadWhatWasWritten();
    if (closed_ || output_.size() != seen) return false;
    const ForegroundThreads after = Foreground();
    return after.readers == before.readers && IsReading(after) && !KeysLeftToRead();
}

TerminalMode PtySession::WaitForInput(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        ReadWhatWasWritten();
        if (closed_) Fail("the program closed the terminal while a read was awaited");
        if (IsWaitingForInput()) return Mode();
        if (Clock::now() >= deadline) {
            Fail("no read of the terminal within " + std::to_string(timeout.count()) + " ms");
        }
        ReadTerminal(std::min(kPollMs, MillisecondsUntil(deadline)));
    }
}

void PtySession::WaitForScreenText(std::string_view text, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    const auto shown = [&] {
        const ScreenSnapshot screen = Screen();
        for (int row = 0; row < screen.rows; ++row) {
            if (screen.RowText(row).find(text) != std::string::npos) return true;
        }
        return false;
    };
    // Built by appending: GCC's -O3 takes a literal put in front of a
    // temporary string for an overlapping copy (-Wrestrict).
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    while (!shown()) {
        if (closed_) Fail("the program closed the terminal before showing " + quoted);
        if (Clock::now() >= deadline) {
            Fail(quoted + " not shown within " + std::to_string(timeout.count()) + " ms");
        }
        ReadTerminal(std::min(kPollMs, MillisecondsUntil(deadline)));
    }
}

void PtySession::WaitForScreen(const std::function<bool(const ScreenSnapshot&)>& shown,
                               std::string_view what, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    const std::string named(what);
    while (!shown(Screen())) {
        if (closed_) Fail("the program closed the terminal before showing " + named);
        if (Clock::now() >= deadline) {
            Fail(named + " not shown within " + std::to_string(timeout.count()) + " ms");
        }
        ReadTerminal(std::min(kQuietMs, MillisecondsUntil(deadline)));
    }
}

TerminalMode PtySession::Mode() const {
    termios mode{};
    if (tcgetattr(master_.get(), &mode) != 0) {
        throw std::system_error(errno, std::generic_category(), "tcgetattr");
    }
    return {.canonical = (mode.c_lflag & ICANON) != 0,
            .echo = (mode.c_lflag & ECHO) != 0,
            .signals = (mode.c_lflag & ISIG) != 0};
}

termios PtySession::Settings() const {
    termios mode{};
    if (tcgetattr(master_.get(), &mode) != 0) {
        throw std::system_error(errno, std::generic_category(), "tcgetattr");
    }
    return mode;
}

bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

termios NewTerminalSettings() {
    int master = -1;
    int terminal = -1;
    termios mode{};
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
        throw std::system_error(errno, std::generic_category(), "openpty");
    }
    tcgetattr(terminal, &mode);
    close(terminal);
    close(master);
    return mode;
}

void PtySession::Type(std::string_view bytes) {
    WriteAll(master_.get(), bytes.data(), bytes.size());
}

ExitStatus PtySession::WaitForExit(std::chrono::milliseconds timeout) {
    if (exit_status_) return *exit_status_;
    const auto deadline = Clock::now() + timeout;
    while (!closed_ && Clock::now() < deadline) {
        ReadTerminal(MillisecondsUntil(deadline));
    }
    ExitStatus status;
    if (!closed_ || !ReapBefore(pid_, deadline, status)) {
        Fail("the program did not end within " + std::to_string(timeout.count()) + " ms");
    }
    exit_status_ = status;
    return status;
}

void PtySession::Signal(int signal) {
    if (!exit_status_) kill(pid_, signal);
}

// The emulator takes the new size before the program can draw for it: the
// program hears of it only from the terminal's SIGWINCH.
void PtySession::Resize(int rows, int cols) {
    vterm_set_size(vterm_.get(), rows, cols);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    if (ioctl(master_.get(), TIOCSWINSZ, &size) != 0) Fail("the terminal refused a new size");
}

ScreenSnapshot PtySession::Screen() const { return SnapshotOf(vterm_.get()); }

void PtySession::Fail(const std::string& what) const {
    throw std::runtime_error(path_ + ": " + what + "; the screen:\n" + RenderScreen(Screen()));
}

std::string DescribeRefusal(const std::string& program, Output output) {
    return program + (output == Output::kClosed ? " output closed" : " output on /dev/full");
}

void ExpectEndedCleanly(const RunResult& result) {
    EXPECT_EQ(result.status, ExitStatus::Exited(0));
    EXPECT_EQ(result.errors, "");
}

void ExpectEndsCleanlyWhenOutputIsRefused(const std::string& program) {
    for (const Output output : refused_outputs) {
        SCOPED_TRACE(DescribeRefusal(program, output));
        ExpectEndedCleanly(RunProgram(ProgramPath(program), {.output = output}));
    }
}

}  // namespace e2e
