/*
 * Runs a child program without a terminal and collects its output, error text and exit status
 * under a single deadline. RunProgram records the child's descriptor setup in a SpawnSetup, spawns
 * it, closes the child's pipe ends in the parent, then lets PipePump move bytes until both readers
 * reach end of file. Only after that is the child reaped, since a child blocked on a full pipe
 * could not exit. On a timeout or an exception the child is killed and reaped before the error
 * leaves RunProgram.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "fd.h"
#include "target_command.h"
#include "test_environment.h"

namespace e2e {

namespace {

// A child that closes its end of a pipe must not kill the test process
// through SIGPIPE; children get the default action back at spawn.
void IgnoreSigpipe() {
    static const bool ignored = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

// Close-on-exec keeps the parent's ends out of the child. Otherwise the child would hold a write
// end of its own input pipe and never see end of file there.
void MakePipe(Fd& read_end, Fd& write_end) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    read_end.Reset(fds[0]);
    write_end.Reset(fds[1]);
}

// Collects what the child does between fork and exec; the actions run in the order they were
// added. Not copyable, because the destructor destroys both spawn objects and a copy would destroy
// them twice.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        sigset_t signals;
        sigemptyset(&signals);
        // The set is copied by this call while still empty, so the child starts with no signal
        // blocked. SIGPIPE is added afterwards, for the set of default actions only.
        posix_spawnattr_setsigmask(&attributes_, &signals);
        sigaddset(&signals, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes_, &signals);
        // Without these flags posix_spawn ignores both signal sets.
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The duplicate does not inherit close-on-exec, so it survives the exec while the original
    // descriptor goes away.
    void Dup(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }
    void Open(int to, const char* path, int flags) {
        posix_spawn_file_actions_addopen(&actions_, to, path, flags, 0);
    }
    void Close(int fd) { posix_spawn_file_actions_addclose(&actions_, fd); }

    pid_t Spawn(const std::string& path, const std::vector<std::string>& args) {
        std::vector<std::string> command = test_support::TargetCommand(path, args);
        std::vector<char*> argv;
        // The pointers refer into `command`, which must neither change nor go away before
        // posix_spawn returns; the same holds for `environment` below.
        for (auto& word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = test_support::TestEnvironment();
        std::vector<char*> envp;
        for (auto& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);
        pid_t pid = -1;
        const int error =
            posix_spawn(&pid, argv[0], &actions_, &attributes_, argv.data(), envp.data());
        // posix_spawn returns its error number instead of setting errno.
        if (error != 0) {
            throw std::system_error(error, std::generic_category(), "posix_spawn " + path);
        }
        return pid;
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// Moves bytes between the parent's ends of the child's pipes until both
// readers see end of file or the deadline passes; false on the deadline.
class PipePump {
public:
    PipePump(Fd& input, std::string_view input_bytes, Fd& output, Fd& errors)
        : input_(input), input_bytes_(input_bytes), output_(output), errors_(errors) {
        if (input_.IsOpen()) {
            // A blocking write larger than the pipe's free space would stall here while the child
            // might itself be stuck writing output that nobody reads.
            fcntl(input_.get(), F_SETFL, O_NONBLOCK);
            if (input_bytes_.empty()) input_.Close();
        }
    }

    bool Run(std::chrono::steady_clock::time_point deadline, RunResult& result) {
        // Input left unwritten does not keep the loop going: a child may end without reading it
        // all.
        while (output_.IsOpen() || errors_.IsOpen()) {
            // Rebuilt each round, so descriptors closed in the last one drop out.
            std::vector<pollfd> fds;
            for (Fd* fd : {&input_, &output_, &errors_}) {
                if (fd->IsOpen()) {
                    fds.push_back(
                        {fd->get(), static_cast<short>(fd == &input_ ? POLLOUT : POLLIN), 0});
                }
            }
            const int ready = poll(fds.data(), fds.size(), MillisecondsUntil(deadline));
            // After EINTR every `revents` is still 0, so the loop below skips all entries and
            // polls again.
            if (ready < 0 && errno != EINTR) {
                throw std::system_error(errno, std::generic_category(), "poll");
            }
            if (ready == 0) return false;
            for (const pollfd& fd : fds) {
                // Any event counts, not just the one asked for: a hang-up may come without POLLIN,
                // and the read that follows then finds end of file.
                if (fd.revents == 0) continue;
                if (fd.fd == input_.get()) {
                    WriteInput();
                } else {
                    ReadInto(fd.fd == output_.get() ? output_ : errors_,
                             fd.fd == output_.get() ? result.output : result.errors);
                }
            }
        }
        return true;
    }

private:
    void WriteInput() {
        const ssize_t written = write(input_.get(), input_bytes_.data(), input_bytes_.size());
        if (written < 0) {
            if (errno == EAGAIN || errno == EINTR) return;
            input_.Close();  // the child closed its end (EPIPE): it reads no more
            return;
        }
        // A write may take only part: if 65536 of 100000 bytes go in, 34464 wait for the next
        // POLLOUT.
        input_bytes_.remove_prefix(static_cast<std::size_t>(written));
        if (input_bytes_.empty()) input_.Close();
    }

    static void ReadInto(Fd& fd, std::string& bytes) {
        char buffer[4096];
        const ssize_t got = read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) return;
        // Both end of file and a read error close the descriptor, which is what lets Run finish.
        if (got <= 0) {
            fd.Close();
            return;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }

    Fd& input_;
    std::string_view input_bytes_;
    Fd& output_;
    Fd& errors_;
};

}  // namespace

std::string ProgramPath(const std::string& name) {
    std::string path = std::string(E2E_PROGRAM_DIR) + "/" + name + E2E_PROGRAM_SUFFIX;
    if (access(path.c_str(), X_OK) != 0) {
        throw std::runtime_error("program not built: " + path);
    }
    return path;
}

ExitStatus ExitStatus::FromWaitStatus(int wait_status) {
    if (WIFEXITED(wait_status)) return Exited(WEXITSTATUS(wait_status));
    if (WIFSIGNALED(wait_status)) return Killed(WTERMSIG(wait_status));
    // Neither exited nor killed: code -1 with signal 0.
    return {};
}

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
    if (status.signal != 0) {
        return out << "killed by signal " << status.signal << " (" << strsignal(status.signal)
                   << ")";
    }
    return out << "exit code " << status.code;
}

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    // Rounded up, so 0.4 ms left gives 1 and not a premature 0. A passed deadline is clamped to 0,
    // because poll takes a negative timeout as an endless wait.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

bool ReapBefore(pid_t pid, std::chrono::steady_clock::time_point deadline, ExitStatus& status) {
    int wait_status = 0;
    if (!test_support::ReapBefore(pid, deadline, wait_status)) return false;
    status = ExitStatus::FromWaitStatus(wait_status);
    return true;
}

RunResult RunProgram(const std::string& path, const RunOptions& options) {
    IgnoreSigpipe();
    // One deadline covers spawning, pumping and reaping together.
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    Fd input_read, input_write, output_read, output_write, errors_read, errors_write;
    SpawnSetup setup;
    switch (options.input) {
        case Input::kBytes:
            MakePipe(input_read, input_write);
            // Only recorded here; the descriptor must stay open until Spawn has run.
            setup.Dup(input_read.get(), STDIN_FILENO);
            break;
        case Input::kDevNull: setup.Open(STDIN_FILENO, "/dev/null", O_RDONLY); break;
        case Input::kClosed: setup.Close(STDIN_FILENO); break;
    }
    switch (options.output) {
        case Output::kPipe:
            MakePipe(output_read, output_write);
            setup.Dup(output_write.get(), STDOUT_FILENO);
            break;
        case Output::kClosed: setup.Close(STDOUT_FILENO); break;
        case Output::kDevFull: setup.Open(STDOUT_FILENO, "/dev/full", O_WRONLY); break;
    }
    MakePipe(errors_read, errors_write);
    setup.Dup(errors_write.get(), STDERR_FILENO);

    const pid_t pid = setup.Spawn(path, options.args);
    // While the parent held a write end, its own readers would never see end of file; while it
    // held `input_read`, writing to a child that is gone would not fail with EPIPE.
    input_read.Close();
    output_write.Close();
    errors_write.Close();

    RunResult result;
    bool finished = false;
    try {
        PipePump pump(input_write, options.input_bytes, output_read, errors_read);
        // If the pump gives up, the reaping is skipped, so `pid` is still ours to kill below.
        finished = pump.Run(deadline, result) && ReapBefore(pid, deadline, result.status);
    } catch (...) {
        KillAndReap(pid);
        throw;
    }
    if (!finished) {
        KillAndReap(pid);
        throw std::runtime_error(path + " did not finish within " +
                                 std::to_string(options.timeout.count()) +
                                 " ms; standard output so far: \"" + result.output +
                                 "\"; standard error: \"" + result.errors + "\"");
    }
    return result;
}

}  // namespace e2e
