// Figures, not a test: the bytes that console80's line editor, Debian's
// libedit and GNU readline send for the same edits, key class by key class.
//
// Each editor reads lines at the prompt "> " (line_entries, and
// reference_entries built on each library) on a pseudo-terminal of 80 x 25
// with TERM=xterm, a home of its own and no startup file (.editrc, .inputrc).
// For each case a fresh process gets the case's keys before the one measured,
// at once, waits for them, then gets the measured key; its bytes are what the editor
// writes until it sleeps in a read again. A key measured again and again (Left
// across an entry) gives the average. The screens go into libvterm, which
// also answers what a program asks of the terminal; the rows of each case's
// last screen must be the same for every editor, or the figures say so.
//
// Run by hand: build/default/bench/editing_bytes [EDITOR...]; with
// EDITING_BYTES_WRITTEN set, what each editor wrote for the last key of each
// case goes to standard error.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;

struct Editor {
    const char* name;
    const char* path;
};

struct Case {
    const char* what;
    std::string before;  // typed first, and waited for
    std::string key;     // then measured
    int times = 1;       // measured so many times in a row
};

std::string Digits(int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + (i + 1) % 10);
    return digits;
}

std::string Repeated(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += key;
    return keys;
}

const std::string kLeft = "\x1b[D";

std::vector<Case> Cases() {
    const std::string eighty = Digits(80);
    const std::string thousand = Digits(1000);
    const std::string middle = eighty + Repeated(kLeft, 40);
    return {
        {"a digit typed at the end of 79", Digits(79), "0"},
        {"Left (average of 40, from the end of 80)", eighty, kLeft, 40},
        {"Right (average of 40, from the middle of 80)", middle, "\x1b[C", 40},
        {"a digit inserted in the middle of 80", middle, "x"},
        {"Backspace in the middle of 80", middle, "\x7f"},
        {"Delete in the middle of 80", middle, "\x1b[3~"},
        {"Ctrl+A at the end of 80", eighty, "\x01"},
        {"Ctrl+E at the start of 80", eighty + "\x01", "\x05"},
        {"Ctrl+K in the middle of 80", middle, "\x0b"},
        {"Ctrl+K in the middle of 1,000", thousand + Repeated(kLeft, 500), "\x0b"},
        {"Ctrl+U at the end of 1,000", thousand, "\x15"},
        {"Up, bringing back 80 digits", eighty + "\r", "\x1b[A"},
        {"Enter in the middle of 80", middle, "\r"},
    };
}

// read(2) of standard input, or pselect6(2) before it (readline), as /proc
// shows it for a sleeping process.
bool SleepsInRead(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/syscall", static_cast<int>(pid));
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return false;
    char text[256] = {};
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return false;
    long call = -1;
    unsigned long first = 1;
    if (std::sscanf(text, "%ld 0x%lx", &call, &first) != 2) return false;
    return (call == 0 && first == 0) || (call == 270 && first == 1);
}

class Run {
public:
    explicit Run(const Editor& editor) : vt_(vterm_new(kRows, kCols)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
        char home[] = "/tmp/console80-editing-bytes-XXXXXX";
        home_ = mkdtemp(home) ? home : "/tmp";
        winsize size{};
        size.ws_row = kRows;
        size.ws_col = kCols;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            setenv("TERM", "xterm", 1);
            setenv("LANG", "C.UTF-8", 1);
            setenv("HOME", home_.c_str(), 1);
            setenv("INPUTRC", "/dev/null", 1);
            unsetenv("EDITRC");
            execl(editor.path, editor.path, static_cast<char*>(nullptr));
            _exit(127);
        }
        Settle();
    }
    ~Run() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        close(master_);
        vterm_free(vt_);
        rmdir(home_.c_str());
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Types the keys at once, as a paste, and waits until the editor waits.
    void Type(const std::string& keys) { Measure(keys); }

    // The bytes the editor writes for the key, until it waits again.
    std::size_t Measure(const std::string& key) {
        if (write(master_, key.data(), key.size()) != static_cast<ssize_t>(key.size())) return 0;
        written_.clear();
        return Settle();
    }

    // What the last key wrote, as the terminal got it.
    const std::string& Written() const { return written_; }

    std::string Rows() const {
        std::string rows;
        for (int row = 0; row < kRows; ++row) {
            std::string text;
            for (int col = 0; col < kCols; ++col) {
                VTermScreenCell cell{};
                vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
                text += cell.chars[0] != 0 ? static_cast<char>(cell.chars[0]) : ' ';
            }
            text.erase(text.find_last_not_of(' ') + 1);
            rows += text + "\n";
        }
        return rows;
    }

private:
    std::size_t Settle() {
        std::size_t bytes = 0;
        for (int quiet = 0; quiet < 2;) {
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, 10) > 0) {
                char buffer[8192];
                const ssize_t got = read(master_, buffer, sizeof buffer);
                if (got <= 0) break;
                bytes += static_cast<std::size_t>(got);
                written_.append(buffer, static_cast<std::size_t>(got));
                vterm_input_write(vt_, buffer, static_cast<std::size_t>(got));
                Answer();
                quiet = 0;
            } else if (SleepsInRead(pid_)) {
                ++quiet;
            }
        }
        return bytes;
    }

    // What the program asked of the terminal (the cursor's place), answered.
    void Answer() {
        char reply[256];
        const std::size_t length = vterm_output_read(vt_, reply, sizeof reply);
        if (length > 0 && write(master_, reply, length) < 0) return;
    }

    VTerm* vt_;
    VTermScreen* screen_ = nullptr;
    std::string written_;
    std::string home_;
    int master_ = -1;
    pid_t pid_ = -1;
};

struct Figure {
    double bytes = 0;
    std::string rows;
};

Figure Measured(const Editor& editor, const Case& c) {
    Run run(editor);
    run.Type(c.before);
    std::size_t total = 0;
    for (int i = 0; i < c.times; ++i) total += run.Measure(c.key);
    if (std::getenv("EDITING_BYTES_WRITTEN") != nullptr) {
        std::string shown;
        for (const unsigned char byte : run.Written()) {
            if (byte == 0x1b) shown += "ESC";
            else if (byte < 0x20) shown += {'^', static_cast<char>(byte + 0x40)};
            else shown += static_cast<char>(byte);
        }
        std::fprintf(stderr, "%s, %s: %s\n", editor.name, c.what, shown.c_str());
    }
    return {static_cast<double>(total) / c.times, run.Rows()};
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<Editor> editors = {{"console80", CONSOLE80_LINE_ENTRIES}};
#ifdef CONSOLE80_LIBEDIT_ENTRIES
    editors.push_back({"libedit", CONSOLE80_LIBEDIT_ENTRIES});
#endif
#ifdef CONSOLE80_READLINE_ENTRIES
    editors.push_back({"readline", CONSOLE80_READLINE_ENTRIES});
#endif
    if (argc > 1) {
        std::vector<Editor> chosen;
        for (const Editor& editor : editors) {
            for (int i = 1; i < argc; ++i) {
                if (std::strcmp(argv[i], editor.name) == 0) chosen.push_back(editor);
            }
        }
        editors = chosen;
    }
    std::printf("bytes per key, on an 80 x 25 xterm %*s", 10, "");
    for (const Editor& editor : editors) std::printf(" %10s", editor.name);
    std::printf("\n");
    for (const Case& c : Cases()) {
        std::printf("%-46s", c.what);
        std::string first_rows;
        bool same = true;
        for (const Editor& editor : editors) {
            const Figure figure = Measured(editor, c);
            std::printf(" %10.2f", figure.bytes);
            if (first_rows.empty()) first_rows = figure.rows;
            same = same && figure.rows == first_rows;
        }
        std::printf("%s\n", same ? "" : "  (the screens differ)");
        if (!same && std::getenv("EDITING_BYTES_SCREENS") != nullptr) {
            for (const Editor& editor : editors)
                std::printf("%s:\n%s", editor.name, Measured(editor, c).rows.c_str());
        }
    }
#if !defined(CONSOLE80_LIBEDIT_ENTRIES) || !defined(CONSOLE80_READLINE_ENTRIES)
    std::printf(
        "(libedit and readline come with Debian's libedit-dev and libreadline-dev: tools/setup "
        "--test)\n");
#endif
    return 0;
}
