// Arbitrary bytes written through PutText and PutChar, mixed with cursor moves,
// colour changes and clears (ClearScreen), to a terminal of a UTF-8 or an 8-bit character
// set, taking escape sequences or dumb. What the terminal receives is parsed as
// such a terminal parses it, and the run fails on any control sequence, control
// string or C1 control other than the cursor and colour sequences that the
// layer sent for those calls; on a cursor sequence that does not go where the
// call said, a colour sequence that leaves another pen than the attribute's,
// and more than one write for one call; and, on the UTF-8 terminal that takes
// escape sequences, on any byte that is not well-formed UTF-8, or a sequence
// that one call begins and another ends.
//
// Standard output is a pseudo-terminal, so the layer takes it for one; what it
// writes there is taken at write(2) itself (the link wraps write), call by
// call, and may be accepted in parts or interrupted, as a terminal may.
//
// Input: the first byte picks the terminal (bits 0-1) and whether writes are cut
// short (bit 2) or interrupted first (bit 3); then calls, each a kind byte and
// its operands.
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <console80/console.h>
#include "platform/posix/internal.h"

extern "C" ssize_t __real_write(int fd, const void* bytes, std::size_t count);

namespace {

// ------------------------------------------------------ What reaches the terminal

struct Capture {
    std::string bytes;       // everything written to standard output in this input
    int calls = 0;           // write calls for the current platform call
    std::size_t limit = 0;   // at most this much taken per write; 0: all
    bool interrupt = false;  // every other write fails with EINTR first
    bool interrupted = false;
};
Capture capture;

}  // namespace

extern "C" ssize_t __wrap_write(int fd, const void* bytes, std::size_t count) {
    if (fd != STDOUT_FILENO) {
        return __real_write(fd, bytes, count);
    }
    ++capture.calls;
    if (capture.interrupt && !capture.interrupted) {
        capture.interrupted = true;
        errno = EINTR;
        return -1;
    }
    capture.interrupted = false;
    const std::size_t taken = capture.limit != 0 && count > capture.limit ? capture.limit : count;
    capture.bytes.append(static_cast<const char*>(bytes), taken);
    return static_cast<ssize_t>(taken);
}

namespace {

[[noreturn]] void Fail(const char* what, std::string_view context) {
    std::fprintf(stderr, "output fuzzer: %s\n  near:", what);
    for (const char c : context) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
    std::abort();
}

// ------------------------------------------------------------- The terminal's model

constexpr int default_colour = -1;

// The pen as console colours: foreground and background 0-15 or the
// terminal's default.
struct Pen {
    int fg = default_colour;
    int bg = default_colour;
    bool underline = false;
    bool reverse = false;
    friend bool operator==(const Pen&, const Pen&) = default;
};

int ConsoleColour(int terminal_index) {
    return (terminal_index & 0b1010) | ((terminal_index & 1) << 2) | ((terminal_index & 4) >> 2);
}

// The console's default colours, foreground 7 and background 0, are the
// terminal's own.
Pen PenOf(std::uint16_t attribute) {
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x0F;
    return {fg == 7 ? default_colour : fg, bg == 0 ? default_colour : bg, (attribute & 0x8000) != 0,
            (attribute & 0x4000) != 0};
}

// Only the parameters the layer has a reason to send; any other fails.
bool ApplySgr(Pen& pen, const std::vector<int>& parameters) {
    if (parameters.empty()) {
        pen = Pen{};
        return true;
    }
    for (const int p : parameters) {
        if (p == 0) {
            pen = Pen{};
        } else if (p == 4) {
            pen.underline = true;
        } else if (p == 24) {
            pen.underline = false;
        } else if (p == 7) {
            pen.reverse = true;
        } else if (p == 27) {
            pen.reverse = false;
        } else if (p == 39) {
            pen.fg = default_colour;
        } else if (p == 49) {
            pen.bg = default_colour;
        } else if (p >= 30 && p <= 37) {
            pen.fg = ConsoleColour(p - 30);
        } else if (p >= 90 && p <= 97) {
            pen.fg = ConsoleColour(p - 90) + 8;
        } else if (p >= 40 && p <= 47) {
            pen.bg = ConsoleColour(p - 40);
        } else if (p >= 100 && p <= 107) {
            pen.bg = ConsoleColour(p - 100) + 8;
        } else {
            return false;
        }
    }
    return true;
}

// One control sequence: ESC [ parameters final.
struct Sequence {
    std::size_t at = 0;  // where its ESC stands in the stream
    char final = 0;
    std::vector<int> parameters;  // an empty parameter is -1
};

bool IsAllowedControl(std::uint32_t code) {
    return code == '\r' || code == '\n' || code == '\b' || code == '\t' || code == '\a';
}

// What a strict UTF-8 decoder makes of a malformed or overlong sequence: one
// replacement character per byte it spoils, told apart here from a U+FFFD sent.
constexpr std::uint32_t kMalformed = 0xFFFFFFFF;

// Decodes one character as a strict UTF-8 decoder does.
std::uint32_t DecodeUtf8(std::string_view stream, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(stream[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    std::uint32_t code = 0;
    std::uint32_t smallest = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        ++at;
        return kMalformed;
    }
    for (int i = 1; i < length; ++i) {
        if (at + i >= stream.size() || (byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return kMalformed;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++at;
        return kMalformed;
    }
    at += static_cast<std::size_t>(length);
    return code;
}

// The stream as the terminal reads it: every character that acts as a control
// is either one it is allowed to act on, or the start of a control sequence,
// which is returned. Anything else fails.
std::vector<Sequence> ParseStream(std::string_view stream, bool eight_bit) {
    std::vector<Sequence> sequences;
    std::size_t at = 0;
    while (at < stream.size()) {
        const std::size_t start = at;
        const std::uint32_t code =
            eight_bit ? static_cast<unsigned char>(stream[at++]) : DecodeUtf8(stream, at);
        if (code >= 0x80 && code <= 0x9F) {
            Fail("a C1 control reaches the terminal", stream.substr(start, 8));
        }
        if (code == 0x1B) {
            if (at >= stream.size() || stream[at] != '[') {
                Fail("an escape that opens no control sequence (a control string?)",
                     stream.substr(start, 8));
            }
            ++at;
            Sequence sequence;
            sequence.at = start;
            int parameter = -1;
            while (at < stream.size() &&
                   ((stream[at] >= '0' && stream[at] <= '9') || stream[at] == ';')) {
                if (stream[at] == ';') {
                    sequence.parameters.push_back(parameter);
                    parameter = -1;
                } else {
                    parameter = (parameter < 0 ? 0 : parameter) * 10 + (stream[at] - '0');
                    if (parameter > 100000)
                        Fail("a parameter past any screen", stream.substr(start, 16));
                }
                ++at;
            }
            if (at >= stream.size() || stream[at] < 0x40 || stream[at] > 0x7E) {
                Fail("a control sequence without its final byte, or with other bytes",
                     stream.substr(start, 16));
            }
            if (parameter >= 0 || !sequence.parameters.empty())
                sequence.parameters.push_back(parameter);
            sequence.final = stream[at++];
            sequences.push_back(sequence);
        } else if ((code < 0x20 || code == 0x7F) && !IsAllowedControl(code)) {
            Fail("a control character reaches the terminal", stream.substr(start, 8));
        }
    }
    return sequences;
}

// On a UTF-8 terminal that takes escape sequences, text is in the console's
// code page and every byte of it that is not UTF-8 goes out as its glyph: the
// bytes of each call, and of the exit, are well-formed UTF-8 on their own, with
// no sequence left open for what follows to finish or spoil.
void CheckWellFormed(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t start = at;
        if (DecodeUtf8(bytes, at) == kMalformed) {
            Fail("a byte that is not well-formed UTF-8 reaches the terminal",
                 bytes.substr(start, 8));
        }
    }
}

int ParameterOr1(const std::vector<int>& parameters, std::size_t index) {
    return index < parameters.size() && parameters[index] > 0 ? parameters[index] : 1;
}

// --------------------------------------------------------------------- The calls

enum class Kind { kText, kChar, kCursor, kAttribute, kClear };

struct Call {
    Kind kind;
    std::size_t from = 0;  // its bytes in the stream
    std::size_t to = 0;
    std::size_t text_length = 0;
    int row = 0;  // a cursor move, 0-based; negative for one refused
    int column = 0;
    Pen pen;  // an attribute's
};

// Reads the fuzz input call by call.
class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Done() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string_view Bytes(std::size_t count) {
        const std::size_t taken = count < size_ - at_ ? count : size_ - at_;
        const std::string_view bytes(reinterpret_cast<const char*>(data_ + at_), taken);
        at_ += taken;
        return bytes;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::string text_buffer;

void Perform(Script& script, Call& call) {
    const console80::platform::HANDLE out =
        console80::platform::GetStdHandle(console80::platform::STD_OUTPUT_HANDLE);
    const std::uint8_t kind = script.Byte();
    switch (kind % 6) {
        case 5:  // three platform calls: home, the blanks, home
            call.kind = Kind::kClear;
            ClearScreen();
            break;
        case 0: {  // PutText: a length, then that many bytes; NUL ends the text early
            const std::string_view bytes = script.Bytes(script.Byte());
            text_buffer.assign(bytes);
            call.kind = Kind::kText;
            call.text_length = std::strlen(text_buffer.c_str());
            PutText(text_buffer.c_str());
            break;
        }
        case 1:
            call.kind = Kind::kChar;
            call.text_length = 1;
            PutChar(static_cast<char>(script.Byte()));
            break;
        case 2:
            call.kind = Kind::kCursor;
            call.row = script.Byte();
            call.column = script.Byte();
            MoveCursor(static_cast<std::uint8_t>(call.row), static_cast<std::uint8_t>(call.column));
            break;
        case 3: {  // the platform's own call, which may get a position off the screen
            call.kind = Kind::kCursor;
            const auto x = static_cast<std::int16_t>(script.Byte() << 8 | script.Byte());
            const auto y = static_cast<std::int16_t>(script.Byte() << 8 | script.Byte());
            call.row = y;
            call.column = x;
            console80::platform::SetConsoleCursorPosition(out, console80::platform::COORD{x, y});
            break;
        }
        default: {
            call.kind = Kind::kAttribute;
            const std::uint32_t attribute = static_cast<std::uint32_t>(script.Byte()) << 24 |
                                            script.Byte() << 8 | script.Byte();
            call.pen = PenOf(static_cast<std::uint16_t>(attribute));
            SetTextAttribute(attribute);
            break;
        }
    }
}

// Kept across inputs, as the layer keeps the last colour it sent.
Pen terminal_pen;

void CheckCall(const Call& call, const std::vector<Sequence>& sequences, std::string_view stream,
               bool dumb, bool eight_bit) {
    const std::string_view bytes = stream.substr(call.from, call.to - call.from);
    std::vector<const Sequence*> own;
    for (const Sequence& sequence : sequences) {
        if (sequence.at >= call.from && sequence.at < call.to) own.push_back(&sequence);
    }
    if (!dumb && !eight_bit) CheckWellFormed(bytes);
    switch (call.kind) {
        case Kind::kText:
        case Kind::kChar:
            if (!own.empty()) Fail("a text reaches the terminal as a control sequence", bytes);
            // One byte for each on an 8-bit terminal, where nothing is held back.
            if (eight_bit && bytes.size() != call.text_length)
                Fail("a text changed its length", bytes);
            break;
        case Kind::kCursor: {
            const bool refused = dumb || call.row < 0 || call.column < 0;
            if (refused) {
                if (!bytes.empty()) Fail("a cursor move that should write nothing wrote", bytes);
                break;
            }
            if (own.size() != 1 || own[0]->final != 'H')
                Fail("a cursor move is not one CUP", bytes);
            if (ParameterOr1(own[0]->parameters, 0) != call.row + 1 ||
                ParameterOr1(own[0]->parameters, 1) != call.column + 1 ||
                own[0]->parameters.size() > 2) {
                Fail("a cursor move goes elsewhere", bytes);
            }
            break;
        }
        case Kind::kClear:
            // Cursor moves and erases, or blanks; never anything else.
            for (const Sequence* sequence : own) {
                if (dumb || (sequence->final != 'H' && sequence->final != 'J') ||
                    (sequence->final == 'J' && sequence->parameters.size() > 1)) {
                    Fail("a clear sends what no clear needs", bytes);
                }
            }
            break;
        case Kind::kAttribute:
            if (dumb) {
                if (!bytes.empty()) Fail("a colour change on a dumb terminal wrote", bytes);
                break;
            }
            if (own.size() > 1) Fail("a colour change is more than one sequence", bytes);
            if (own.size() == 1 &&
                (own[0]->final != 'm' || !ApplySgr(terminal_pen, own[0]->parameters))) {
                Fail("a colour change sends what no attribute needs", bytes);
            }
            if (terminal_pen != call.pen) Fail("a colour change leaves another pen", bytes);
            break;
    }
}

constexpr const char* locales[] = {"C.UTF-8", "de_DE.ISO-8859-1"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    int master = -1;
    int terminal = -1;
    winsize size{25, 80, 0, 0};
    if (openpty(&master, &terminal, nullptr, nullptr, &size) != 0) {
        std::perror("output fuzzer: openpty");
        std::exit(1);
    }
    // Nothing is written to the terminal itself: every write to it is taken above.
    dup2(terminal, STDOUT_FILENO);
    close(terminal);
    // Each input names its locale in LANG: the caller's LC_ALL or LC_CTYPE would win.
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Script script(data, size);
    const std::uint8_t setting = script.Byte();
    const bool eight_bit = (setting & 1) != 0;
    const bool dumb = (setting & 2) != 0;
    setenv("LANG", locales[eight_bit ? 1 : 0], 1);
    setenv("TERM", dumb ? "dumb" : "xterm", 1);
    console80::platform::terminal::ReadTerminalEnvironment();
    capture.bytes.clear();
    capture.limit = (setting & 4) != 0 ? 1 + (setting >> 4) : 0;
    capture.interrupt = (setting & 8) != 0;

    std::vector<Call> calls;
    while (!script.Done()) {
        Call call{};
        call.from = capture.bytes.size();
        capture.calls = 0;
        Perform(script, call);
        call.to = capture.bytes.size();
        const int platform_calls = call.kind == Kind::kClear ? 3 : 1;
        if (capture.limit == 0 && !capture.interrupt && capture.calls > platform_calls) {
            Fail("more than one write for one call",
                 std::string_view(capture.bytes).substr(call.from));
        }
        calls.push_back(call);
    }
    // The end of the run: what a text left held goes out, as at the exit.
    const std::size_t exit_from = capture.bytes.size();
    console80::platform::terminal::FinishOutput();

    const std::string_view stream = capture.bytes;
    const std::vector<Sequence> sequences = ParseStream(stream, eight_bit);
    for (const Call& call : calls) CheckCall(call, sequences, stream, dumb, eight_bit);
    if (!dumb && !eight_bit) CheckWellFormed(stream.substr(exit_from));
    return 0;
}
