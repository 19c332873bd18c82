// Arbitrary bytes as standard input, read through the terminal layer's line
// delivery by ReadString, ReadSigned, ReadHex32 and WaitForEnter. Every result
// is checked against a model written from the rules alone: lines of at most
// 4095 characters presented with CR LF, each read cut at its count with the
// rest pending, and the parsing rules of the two number readers.
//
// Input: the first byte picks the order of the readers, the rest is the script.
// In the script, 0xFE k c stands for k x 64 copies of c, so that lines of
// thousands of characters, past the terminal's line limit, are a few bytes away.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include <console80/console.h>
#include "platform/platform.h"

namespace {

constexpr std::size_t terminal_line_limit = 4095;

// What the console should deliver for a script.
class LineModel {
public:
    explicit LineModel(std::string_view script) {
        std::size_t start = 0;
        while (start < script.size()) {
            const std::size_t end = script.find('\n', start);
            const bool complete = end != std::string_view::npos;
            const std::string_view line =
                script.substr(start, complete ? end - start : std::string_view::npos);
            AddLine(line, complete);
            start = complete ? end + 1 : script.size();
        }
    }

    // One read of `count` characters; empty at the end of input.
    std::string Read(std::size_t count) {
        if (taken_ == rest_.size()) {
            if (lines_.empty()) {
                ended_ = true;
                return "";
            }
            rest_ = std::move(lines_.front());
            lines_.pop_front();
            taken_ = 0;
        }
        std::string delivered = rest_.substr(taken_, count);
        taken_ += delivered.size();
        return delivered;
    }

    void Flush() { taken_ = rest_.size(); }
    bool Ended() const { return ended_; }

private:
    // A CR just before the LF that ends a line is part of its line end, as
    // in a script written with CR LF line ends; it goes with the last piece.
    void AddLine(std::string_view line, bool complete) {
        do {
            std::string_view piece = line.substr(0, terminal_line_limit);
            line.remove_prefix(piece.size());
            if (complete && line.empty() && piece.ends_with('\r')) {
                piece.remove_suffix(1);
            }
            lines_.push_back(std::string(piece) + "\r\n");
        } while (!line.empty());
    }

    std::deque<std::string> lines_;
    std::string rest_;       // the line being delivered
    std::size_t taken_ = 0;  // how much of it is delivered
    bool ended_ = false;
};

std::string ModelReadString(LineModel& model, std::uint32_t max_chars) {
    const std::string delivered = model.Read(max_chars + 2);
    if (delivered.size() < 2) return "";
    return delivered.substr(0, std::min<std::size_t>(delivered.size() - 2, max_chars));
}

// The signed rules, by comparing digit strings rather than by arithmetic.
SignedInput ModelSigned(const std::string& line) {
    const std::string text = line.substr(0, line.find('\0'));
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos) return {0, true};
    bool negative = false;
    if (text[at] == '-') {
        negative = true;
        ++at;
    } else if (text[at] == '+') {
        ++at;
        if (at == text.size() || text[at] < '0' || text[at] > '9') return {0, false};
    }
    std::size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    std::string digits = text.substr(at, end - at);
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    const std::string limit = negative ? "2147483648" : "2147483647";
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) {
        return {0, false};
    }
    const long long magnitude = digits.empty() ? 0 : std::stoll(digits);
    return {static_cast<std::int32_t>(negative ? -magnitude : magnitude), true};
}

std::uint32_t ModelHex(const std::string& line) {
    std::uint32_t value = 0;
    for (const char c : line) {
        std::uint32_t digit = 255;
        if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
        if (c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
        if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
        value = value * 16 + digit;
    }
    return value;
}

void ModelWaitForEnter(LineModel& model) {
    std::size_t delivered = 0;
    do {
        model.Flush();
        delivered = model.Read(128).size();
    } while (delivered != 2 && delivered != 0);
}

[[noreturn]] void Mismatch(const char* what) {
    std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
}

// Stretching stops at 64 KiB: longer scripts find nothing new, only slowly.
std::string Stretch(const std::uint8_t* bytes, std::size_t size) {
    constexpr std::size_t stretch_limit = 1 << 16;
    std::string script;
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == 0xFE && i + 2 < size && script.size() < stretch_limit) {
            script.append(std::size_t{bytes[i + 1]} * 64, static_cast<char>(bytes[i + 2]));
            i += 2;
        } else {
            script += static_cast<char>(bytes[i]);
        }
    }
    return script;
}

// Standard input becomes the script: a file in memory, read like a pipe.
void UseAsStandardInput(const char* bytes, std::size_t size) {
    const int fd = memfd_create("script", 0);
    if (fd < 0) std::abort();
    std::size_t written = 0;
    while (written < size) {
        const ssize_t done = write(fd, bytes + written, size - written);
        if (done <= 0) std::abort();
        written += static_cast<std::size_t>(done);
    }
    lseek(fd, 0, SEEK_SET);
    dup2(fd, STDIN_FILENO);
    close(fd);
}

// Reads to the end, so that nothing pending or read ahead reaches the next input.
void DrainInput() {
    static char buffer[8192];
    platform::DWORD delivered = 0;
    do {
        platform::ReadConsoleA(platform::GetStdHandle(platform::STD_INPUT_HANDLE), buffer,
                               sizeof buffer, &delivered, nullptr);
    } while (delivered != 0);
}

constexpr std::uint32_t string_limits[] = {0, 1, 2, 10, 80, 127, 128, 129};

void CheckReadString(LineModel& model, std::uint32_t max_chars) {
    static char buffer[256];
    std::memset(buffer, '#', sizeof buffer);
    const std::uint32_t result = ReadString(buffer, max_chars);
    if (max_chars > 128) {
        for (const char c : buffer) {
            if (c != '#') Mismatch("ReadString above its limit touched the buffer");
        }
        return;
    }
    const std::string expected = ModelReadString(model, max_chars);
    if (result != expected.size()) Mismatch("ReadString count");
    if (std::string_view(buffer, result) != expected) Mismatch("ReadString text");
    if (buffer[result] != '\0') Mismatch("ReadString NUL");
    for (std::size_t i = result + 1; i < sizeof buffer; ++i) {
        if (buffer[i] != '#') Mismatch("ReadString stored past its NUL");
    }
}

// The layer's own delivery, with counts past a whole line and of one character.
void CheckDelivery(LineModel& model, platform::DWORD count) {
    static char buffer[terminal_line_limit + 2 + 1];
    platform::DWORD delivered = 0;
    platform::ReadConsoleA(platform::GetStdHandle(platform::STD_INPUT_HANDLE), buffer, count,
                           &delivered, nullptr);
    if (delivered > count) Mismatch("delivered more than requested");
    if (std::string_view(buffer, delivered) != model.Read(count)) Mismatch("delivery");
}

void CheckReadSigned(LineModel& model) {
    const SignedInput actual = ReadSigned();
    const SignedInput expected = ModelSigned(ModelReadString(model, 80));
    if (actual.value != expected.value) Mismatch("ReadSigned value");
    if (actual.valid != expected.valid) Mismatch("ReadSigned success");
}

void CheckReadHex32(LineModel& model) {
    if (ReadHex32() != ModelHex(ModelReadString(model, 128))) Mismatch("ReadHex32 value");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The layer echoes each line it takes in; the fuzzer's own output is on stderr.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Thirteen kinds of call; a step from 1 to 12 visits all of them every
    // thirteen calls.
    const std::uint32_t first = data[0] % 13u;
    const std::uint32_t step = 1u + data[0] % 12u;
    const std::string script = Stretch(data + 1, size - 1);
    UseAsStandardInput(script.data(), script.size());
    LineModel model(script);
    // Every call but a refused ReadString consumes a delivery, and the script ends.
    for (std::uint32_t call = 0; !model.Ended(); ++call) {
        const std::uint32_t pick = (first + call * step) % 13u;
        if (pick < 8) {
            CheckReadString(model, string_limits[pick]);
        } else if (pick == 8) {
            CheckReadSigned(model);
        } else if (pick == 9) {
            CheckReadHex32(model);
        } else if (pick == 10) {
            WaitForEnter();
            ModelWaitForEnter(model);
        } else {
            CheckDelivery(model, pick == 11 ? 1 : terminal_line_limit + 3);
        }
        if (call > 1000000) Mismatch("no end of input");
    }
    DrainInput();
    return 0;
}
