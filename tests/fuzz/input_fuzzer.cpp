// Arbitrary input through the layer's own line and key delivery, in the
// process: the library on the recording double's keyboard of
// tests/support/fake_platform.h, which runs the layer's delivery, key decoding
// and line editor over bytes that arrive at set moments of a fake clock, from
// a pipe or a terminal. ReadString, ReadSigned, ReadHex32, WaitForEnter,
// ReadKeystroke and the layer's own reads take the input in an order the input
// picks. Every result is checked against a model written from the rules alone:
//   - a read delivers at most its count of the line or key taken in, the rest
//     pending for the next read of either kind, at once;
//   - from a pipe, a line is its characters up to LF, a CR before the LF
//     dropped; 4095 characters without an LF are a line of their own, what is
//     left at the end of input the last line; each line is echoed with CR LF;
//   - from a terminal, a line is edited: its keys decoded and applied to a
//     model of the entry (tests/fuzz/entry_model.h), history included;
//   - keys: a byte that arrives within 50 ms after Esc belongs to it (an
//     escape sequence, or Alt with that byte), each byte of a sequence within
//     50 ms after the one before, or the sequence ends there; a sequence
//     yields no key; the bytes of an edited line's UTF-8 character are waited
//     for however far apart; a pipe's LF is Enter (13);
//   - the readers: ReadString's limits, the parsing rules of the two number
//     readers and their messages, WaitForEnter's prompt and its flush;
//   - every console read's count and bytes, every byte written, the input
//     mode after each call, and the clock: no wait shorter or longer than the
//     rules, so a lone Esc costs 50 ms and a whole sequence none.
//
// Input: a byte for the setup (pipe or terminal, how much a pipe gives per
// read, the terminal's character set and editing characters), a byte for the
// cycle of calls that follows the calls listed, a count and that many calls,
// then the input. In the input, 0xFD p is a pause of p ms, 0xFE k c stands
// for k x 64 copies of c (lines past the 4095-character limit are a few bytes
// away), and 0xFC b for the byte b itself.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <console80/console.h>
#include "platform/editing/line_editing.h"
#include "tests/fuzz/entry_model.h"
#include "tests/fuzz/padded_input.h"
#include "tests/support/fake_platform.h"

namespace {

using entry_model::Op;
using console80::platform::DWORD;
using console80::editing::Outcome;
using console80::editing::Settings;

constexpr std::size_t kLineLimit = 4095;
constexpr int kEscapeWaitMs = 50;
constexpr unsigned char kEscape = 0x1B;

[[noreturn]] void Mismatch(const std::string& what) {
    std::fprintf(stderr, "mismatch: %s\n", what.c_str());
    std::abort();
}

// ------------------------------------------------------------ The input

// The input as the model sees it: each byte with its moment, the end of
// input, and the model's own clock, moved on by the rule of every wait.
class Arrivals {
public:
    void Add(unsigned char byte, long at) { bytes_.push_back({byte, at}); }
    void End(long at) { end_ = at; }

    // The next byte if it arrives within wait_ms (for ever when negative):
    // the clock goes to its moment. Otherwise -1, and the clock goes on by
    // the whole wait, or to the end of input when that comes within it.
    int Peek(int wait_ms) {
        const bool has_byte = next_ < bytes_.size();
        const long at = has_byte ? bytes_[next_].at : end_;
        if (wait_ms < 0 || at <= now_ + wait_ms) {
            now_ = std::max(now_, at);
            return has_byte ? bytes_[next_].byte : -1;
        }
        now_ += wait_ms;
        return -1;
    }
    int Take(int wait_ms) {
        const int byte = Peek(wait_ms);
        if (byte >= 0) ++next_;
        return byte;
    }
    // A flush of a terminal: what has arrived is gone.
    void DropArrived() {
        while (next_ < bytes_.size() && bytes_[next_].at <= now_) ++next_;
    }
    bool Ended() const { return next_ == bytes_.size() && now_ >= end_; }
    long Now() const { return now_; }
    std::size_t Unread() const { return bytes_.size() - next_; }

private:
    struct Timed {
        unsigned char byte;
        long at;
    };
    std::vector<Timed> bytes_;
    std::size_t next_ = 0;
    long end_ = 0;
    long now_ = 0;
};

// ------------------------------------------------------------ Keys

bool IsContinuation(int byte) { return byte >= 0x80 && byte <= 0xBF; }

// The character of a well-formed UTF-8 sequence: shortest form, no
// surrogate, at most U+10FFFF; the 8-bit controls U+0080 to U+009F are none.
bool IsUtf8Character(const std::string& bytes) {
    const auto b = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
    };
    std::uint32_t code_point = 0;
    std::uint32_t smallest = 0;
    if (bytes.size() == 2) code_point = b(0) & 0x1F, smallest = 0x80;
    if (bytes.size() == 3) code_point = b(0) & 0x0F, smallest = 0x800;
    if (bytes.size() == 4) code_point = b(0) & 0x07, smallest = 0x10000;
    for (std::size_t i = 1; i < bytes.size(); ++i) code_point = code_point << 6 | (b(i) & 0x3F);
    return code_point >= smallest && code_point <= 0x10FFFF &&
           !(code_point >= 0xD800 && code_point <= 0xDFFF) && code_point >= 0xA0;
}

// An escape sequence as the terminal sent it, or as far as it came.
struct Sequence {
    bool csi = false;        // ESC [, else ESC O
    bool console = false;    // ESC [ [ and a letter
    std::string parameters;  // the bytes 0x20 to 0x3F before the final byte
    int final = -1;          // -1 when a pause broke the sequence off
};

// The first two numbers among a sequence's parameters, separated by ';'
// (other bytes count for nothing); large ones stay large.
void NumbersOf(const std::string& parameters, unsigned numbers[2]) {
    numbers[0] = numbers[1] = 0;
    std::size_t field = 0;
    for (const char c : parameters) {
        if (c == ';') {
            ++field;
        } else if (c >= '0' && c <= '9' && field < 2) {
            numbers[field] =
                std::min(numbers[field] * 10 + static_cast<unsigned>(c - '0'), 100000000u);
        }
    }
}

bool HasPrivateMarker(const std::string& parameters) {
    return parameters.find_first_of("<=>?") != std::string::npos;
}

// The keys by name, and xterm's modifier bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta.
enum class Name {
    kNone,
    kUp,
    kDown,
    kRight,
    kLeft,
    kHome,
    kEnd,
    kInsert,
    kDelete,
    kPageUp,
    kPageDown,
    kF1,
    kF2,
    kF3,
    kF4,
    kF5,
    kF7,
    kF8,
    kF9
};

Name NameOfNumber(unsigned number) {
    switch (number) {
        case 1:
        case 7: return Name::kHome;
        case 4:
        case 8: return Name::kEnd;
        case 2: return Name::kInsert;
        case 3: return Name::kDelete;
        case 5: return Name::kPageUp;
        case 6: return Name::kPageDown;
        case 11: return Name::kF1;
        case 12: return Name::kF2;
        case 13: return Name::kF3;
        case 14: return Name::kF4;
        case 15: return Name::kF5;
        case 18: return Name::kF7;
        case 19: return Name::kF8;
        case 20: return Name::kF9;
        default: return Name::kNone;
    }
}

Name NameOfLetter(int final) {
    switch (final) {
        case 'A': return Name::kUp;
        case 'B': return Name::kDown;
        case 'C': return Name::kRight;
        case 'D': return Name::kLeft;
        case 'H': return Name::kHome;
        case 'F': return Name::kEnd;
        case 'P': return Name::kF1;
        case 'Q': return Name::kF2;
        case 'R': return Name::kF3;
        case 'S': return Name::kF4;
        default: return Name::kNone;
    }
}

// xterm's modifier parameter is 1 + the bits; past 16 the sequence is no key.
constexpr unsigned kNoKey = 1000;
unsigned ModifierBits(unsigned parameter) {
    if (parameter > 16) return kNoKey;
    return parameter > 1 ? parameter - 1 : 0;
}

// With Alt (rxvt's ESC ESC [ ...), the key's modifiers gain Alt.
Op OpOfSequence(const Sequence& sequence, bool alt = false) {
    if (sequence.final < 0) return Op::kIgnored;
    Name name = Name::kNone;
    unsigned modifiers = 0;
    unsigned numbers[2];
    NumbersOf(sequence.parameters, numbers);
    if (sequence.console) {
        // The Linux console's F1 to F5.
        const Name keys[] = {Name::kF1, Name::kF2, Name::kF3, Name::kF4, Name::kF5};
        if (sequence.final >= 'A' && sequence.final <= 'E') name = keys[sequence.final - 'A'];
    } else if (HasPrivateMarker(sequence.parameters)) {
        return Op::kIgnored;
    } else if (sequence.csi &&
               std::string("~^$@").find(static_cast<char>(sequence.final)) != std::string::npos) {
        name = NameOfNumber(numbers[0]);
        modifiers = sequence.final == '~'   ? ModifierBits(numbers[1])
                    : sequence.final == '^' ? 4u
                    : sequence.final == '$' ? 1u
                                            : 5u;
    } else if (!sequence.csi && sequence.parameters.empty() &&
               std::string("Mnpqrstvwxy").find(static_cast<char>(sequence.final)) !=
                   std::string::npos) {
        // The keypad in its application mode: Enter, and the editing keys
        // of its digits with Num Lock off.
        if (sequence.final == 'M') return alt ? Op::kIgnored : Op::kEnter;  // Alt+Enter is no key
        const std::string letters = "npqrstvwxy";
        const Name keys[] = {Name::kDelete,   Name::kInsert, Name::kEnd,   Name::kDown,
                             Name::kPageDown, Name::kLeft,   Name::kRight, Name::kHome,
                             Name::kUp,       Name::kPageUp};
        name = keys[letters.find(static_cast<char>(sequence.final))];
    } else if (sequence.final >= 'a' && sequence.final <= 'd') {
        // rxvt: ESC O c is Ctrl+Right, ESC [ c Shift+Right.
        name = NameOfLetter(sequence.final - 'a' + 'A');
        modifiers = sequence.csi ? 1u : 4u;
    } else {
        // With two numbers the first is 1 and the second 2 or more, or it is
        // no key (a cursor report).
        name = NameOfLetter(sequence.final);
        modifiers = numbers[1] != 0
                        ? (numbers[0] <= 1 && numbers[1] >= 2 ? ModifierBits(numbers[1]) : kNoKey)
                        : ModifierBits(numbers[0]);
    }
    if (modifiers == kNoKey) return Op::kIgnored;
    if (alt) modifiers |= 2;
    const bool word = (modifiers & 14) != 0;
    const bool control = (modifiers & 4) != 0;
    switch (name) {
        case Name::kUp: return Op::kUp;
        case Name::kDown: return Op::kDown;
        case Name::kRight: return word ? Op::kWordRight : Op::kRight;
        case Name::kLeft: return word ? Op::kWordLeft : Op::kLeft;
        case Name::kHome: return control ? Op::kKillToStart : Op::kHome;
        case Name::kEnd: return control ? Op::kKillToEnd : Op::kEnd;
        case Name::kInsert: return Op::kInsert;
        case Name::kDelete: return Op::kDelete;
        default: break;
    }
    if (modifiers != 0) return Op::kIgnored;
    switch (name) {
        case Name::kPageUp: return Op::kOldest;
        case Name::kPageDown: return Op::kNewest;
        case Name::kF1: return Op::kCopyCharacter;
        case Name::kF2: return Op::kCopyUpTo;
        case Name::kF3: return Op::kCopyRest;
        case Name::kF4: return Op::kDeleteUpTo;
        case Name::kF5: return Op::kUp;
        case Name::kF7: return Op::kList;
        case Name::kF8: return Op::kMatch;
        case Name::kF9: return Op::kNumber;
        default: return Op::kIgnored;
    }
}

bool Matches(int byte, unsigned char character) { return character != 0 && byte == character; }

// A control byte's edit: the terminal's own editing characters first, then
// the console's and the shells' keys.
Op OpOfControl(int byte, const Settings& settings) {
    if (Matches(byte, settings.erase)) return Op::kBackspace;
    if (Matches(byte, settings.kill)) return Op::kKillToStart;
    if (Matches(byte, settings.word_erase)) return Op::kKillWord;
    if (Matches(byte, settings.end_of_file)) return Op::kDeleteOrEnd;
    switch (byte) {
        case '\r':
        case '\n': return Op::kEnter;
        case 0x7F:
        case '\b': return Op::kBackspace;
        case 0x01: return Op::kHome;
        case 0x05: return Op::kEnd;
        case 0x02: return Op::kLeft;
        case 0x06: return Op::kRight;
        case 0x04: return Op::kDeleteOrEnd;
        case 0x0B: return Op::kKillToEnd;
        case 0x15: return Op::kKillToStart;
        case 0x17: return Op::kKillWord;
        default: return Op::kIgnored;
    }
}

// What a key from a terminal does to the entry; kEnded at the end of input.
struct EditorKey {
    Op op = Op::kIgnored;
    std::string character;
    bool ended = false;
};

// ------------------------------------------------------------ The model

enum class Setup { kPipe, kTerminal };

struct SignedResult {
    std::int32_t value = 0;
    bool valid = true;
    const char* message = nullptr;
};

class Model {
public:
    Model(Setup setup, const Settings& settings) : setup_(setup), settings_(settings) {
        entry_.utf8 = settings.utf8;
    }

    Arrivals& Input() { return input_; }
    const Arrivals& Input() const { return input_; }
    bool Ended() const { return ended_; }
    void Write(const std::string& bytes) { output_ += bytes; }
    const std::string& Output() const { return output_; }

    struct Read {
        DWORD requested;
        std::string delivered;
    };
    const std::vector<Read>& Reads() const { return reads_; }

    // One console read of `count` characters, in line mode or for a key.
    std::string Deliver(std::size_t count, bool line_mode) {
        std::string delivered;
        if (count > 0 && (taken_ < rest_.size() || TakeIn(line_mode))) {
            delivered = rest_.substr(taken_, count);
            taken_ += delivered.size();
        }
        reads_.push_back({static_cast<DWORD>(count), delivered});
        return delivered;
    }

    // The rest pending goes; on a terminal, what has arrived goes too.
    void Flush() {
        taken_ = rest_.size();
        if (setup_ == Setup::kTerminal) input_.DropArrived();
    }

private:
    bool TakeIn(bool line_mode) {
        std::string taken;
        bool got = false;
        if (!line_mode) {
            const int key = KeyRead();
            got = key >= 0;
            taken = std::string(1, static_cast<char>(key));
        } else if (setup_ == Setup::kPipe) {
            got = ScriptLine(taken);
            if (got) output_ += taken + "\r\n";
            taken += "\r\n";
        } else {
            got = EditedLine(taken);
            taken += "\r\n";
        }
        if (!got) return false;
        rest_ = taken;
        taken_ = 0;
        return true;
    }

    // A byte of a key; a pipe's LF is the Enter key.
    int KeyByte(int wait_ms) {
        const int byte = input_.Take(wait_ms);
        return setup_ == Setup::kPipe && byte == '\n' ? '\r' : byte;
    }

    // Waits for ever for the first byte of something; -1 at the end of input.
    int FirstByte(bool for_key) {
        const int byte = for_key ? KeyByte(-1) : input_.Take(-1);
        if (byte < 0) ended_ = true;
        return byte;
    }

    // A sequence's parameters up to its final byte; rxvt's '$' ends one
    // without a private marker; ESC [ [ takes a letter more.
    Sequence ReadSequence(bool csi) {
        Sequence sequence;
        sequence.csi = csi;
        for (;;) {
            const int byte = KeyByte(kEscapeWaitMs);
            if (byte < 0) return sequence;
            const bool shift_end = byte == '$' && !sequence.parameters.empty() &&
                                   !HasPrivateMarker(sequence.parameters);
            if (byte < 0x20 || byte > 0x3F || shift_end) {
                sequence.final = byte;
                break;
            }
            sequence.parameters += static_cast<char>(byte);
        }
        if (csi && sequence.parameters.empty() && sequence.final == '[') {
            sequence.console = true;
            sequence.final = KeyByte(kEscapeWaitMs);
        }
        // A mouse report of the old form, ESC [ M, carries three bytes after it.
        if (csi && sequence.final == 'M' && sequence.parameters.empty() && !sequence.console) {
            for (int i = 0; i < 3 && KeyByte(kEscapeWaitMs) >= 0; ++i) {
            }
        }
        return sequence;
    }

    // A key read: the first character of a key, keys without one skipped.
    int KeyRead() {
        for (;;) {
            const int byte = FirstByte(true);
            if (byte != kEscape) return byte;
            const int next = KeyByte(kEscapeWaitMs);
            if (next < 0) return kEscape;
            if (next != '[' && next != 'O') return next;  // Alt with a key gives the key
            ReadSequence(next == '[');
        }
    }

    EditorKey EditorKeyOf() {
        EditorKey key;
        const int byte = FirstByte(false);
        if (byte < 0) {
            key.ended = true;
            return key;
        }
        // Esc alone clears; Alt+B and Alt+F move by words, Alt+Esc is Esc,
        // Alt with an arrow moves by words, and any other Alt key is ignored.
        if (byte == kEscape) {
            const int next = input_.Take(kEscapeWaitMs);
            if (next < 0) {
                key.op = Op::kClear;
            } else if (next == '[' || next == 'O') {
                key.op = OpOfSequence(ReadSequence(next == '['));
            } else if (next == 'b') {
                key.op = Op::kWordLeft;
            } else if (next == 'f') {
                key.op = Op::kWordRight;
            } else if (next == kEscape) {
                // Esc twice is Esc, unless a sequence follows: Alt with its key.
                const int after = input_.Peek(kEscapeWaitMs);
                key.op = Op::kClear;
                if (after == '[' || after == 'O') {
                    input_.Take(0);
                    key.op = OpOfSequence(ReadSequence(after == '['), true);
                }
            }
            return key;
        }
        if (byte == '\t' || (byte >= 0x20 && byte < 0x7F)) {
            key.op = Op::kCharacter;
            key.character = std::string(1, static_cast<char>(byte));
            return key;
        }
        if (byte < 0x20 || byte == 0x7F) {
            key.op = OpOfControl(byte, settings_);
            return key;
        }
        if (!settings_.utf8) {
            // An 8-bit character set reads 0x80 to 0x9F as controls.
            if (byte >= 0xA0) {
                key.op = Op::kCharacter;
                key.character = std::string(1, static_cast<char>(byte));
            }
            return key;
        }
        std::size_t length = 0;
        if (byte >= 0xC2 && byte <= 0xDF) length = 2;
        if (byte >= 0xE0 && byte <= 0xEF) length = 3;
        if (byte >= 0xF0 && byte <= 0xF4) length = 4;
        if (length == 0) return key;
        // A character's bytes are waited for however far apart they come; a
        // byte that cannot be one of them is the next key's, and the
        // character is dropped.
        std::string character(1, static_cast<char>(byte));
        while (character.size() < length) {
            const int next = input_.Peek(-1);
            if (!IsContinuation(next)) return key;
            input_.Take(0);  // it has arrived: taken at once
            character += static_cast<char>(next);
        }
        if (IsUtf8Character(character)) {
            key.op = Op::kCharacter;
            key.character = character;
        }
        return key;
    }

    bool EditedLine(std::string& line) {
        entry_.Start();
        for (;;) {
            const EditorKey key = EditorKeyOf();
            if (key.ended) return false;
            const Outcome outcome = entry_.Apply(key.op, key.character);
            if (outcome == Outcome::kEnded) return false;
            if (outcome == Outcome::kDone) {
                line = entry_.Text();
                return true;
            }
        }
    }

    bool ScriptLine(std::string& line) {
        line.clear();
        for (;;) {
            // A line of the limit still comes whole with its LF; a longer one
            // is cut there, and its rest is the next line.
            if (line.size() == kLineLimit && input_.Peek(-1) != '\n') return true;
            const int byte = FirstByte(false);
            if (byte < 0) return !line.empty();
            if (byte == '\n') break;
            line += static_cast<char>(byte);
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }

    Setup setup_;
    Settings settings_;
    Arrivals input_;
    entry_model::Model entry_;
    std::string rest_;       // the line or key being delivered
    std::size_t taken_ = 0;  // how much of it is delivered
    bool ended_ = false;
    std::string output_;
    std::vector<Read> reads_;
};

std::string ModelReadString(Model& model, std::uint32_t max_chars) {
    const std::string delivered = model.Deliver(max_chars + 2, true);
    if (delivered.size() < 2) return "";
    return delivered.substr(0, std::min<std::size_t>(delivered.size() - 2, max_chars));
}

constexpr char kInvalid[] = " <invalid integer>\r\n";
constexpr char kOverflow[] = " <32-bit integer overflow>\r\n";

// The signed rules, by comparing digit strings rather than by arithmetic.
SignedResult ModelSigned(const std::string& line) {
    const std::string text = line.substr(0, line.find('\0'));
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos) return {0, true};
    bool negative = false;
    if (text[at] == '-') {
        negative = true;
        ++at;
    } else if (text[at] == '+') {
        ++at;
        if (at == text.size() || text[at] < '0' || text[at] > '9') return {0, false, kInvalid};
    }
    std::size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    std::string digits = text.substr(at, end - at);
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    const std::string limit = negative ? "2147483648" : "2147483647";
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) {
        return {0, false, kOverflow};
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

void ModelWaitForEnter(Model& model) {
    model.Write("Press [Enter] to continue...\r\n");
    std::size_t delivered = 0;
    do {
        model.Flush();
        delivered = model.Deliver(128, true).size();
    } while (delivered != 2 && delivered != 0);
}

// ------------------------------------------------------------ The checks

constexpr std::uint32_t string_limits[] = {0, 1, 2, 10, 80, 127, 128, 129};

void CheckReadString(Model& model, std::uint32_t max_chars) {
    static char buffer[256];
    std::memset(buffer, '#', sizeof buffer);
    const std::uint32_t result = ReadString(buffer, max_chars);
    if (max_chars > 128) {
        model.Write("ReadString error: Cannot input string longer than 128 bytes.\r\n");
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
void CheckDelivery(Model& model, DWORD count) {
    static char buffer[kLineLimit + 3];
    DWORD delivered = 0;
    console80::platform::ReadConsoleA(fake::input_handle, buffer, count, &delivered, nullptr);
    if (delivered > count) Mismatch("delivered more than requested");
    if (std::string_view(buffer, delivered) != model.Deliver(count, true)) Mismatch("delivery");
}

void CheckReadSigned(Model& model) {
    const SignedInput actual = ReadSigned();
    const SignedResult expected = ModelSigned(ModelReadString(model, 80));
    if (expected.message != nullptr) model.Write(expected.message);
    if (actual.value != expected.value) Mismatch("ReadSigned value");
    if (actual.valid != expected.valid) Mismatch("ReadSigned success");
}

void CheckReadHex32(Model& model) {
    if (ReadHex32() != ModelHex(ModelReadString(model, 128))) Mismatch("ReadHex32 value");
}

void CheckReadKeystroke(Model& model) {
    const std::string key = model.Deliver(1, false);
    const int expected = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
    if (ReadKeystroke() != expected) Mismatch("ReadKeystroke key");
}

// What the calls so far did at the platform, checked since the last look:
// every console read, every byte written, the mode, the clock, and on a
// terminal the bytes left unread.
class PlatformChecks {
public:
    void After(const Model& model, Setup setup) {
        const std::vector<fake::Call>& calls = fake::Calls();
        for (; checked_ < calls.size(); ++checked_) {
            const fake::Call& call = calls[checked_];
            if (call.op == fake::Op::WriteConsole) {
                written_ += call.bytes;
            } else if (call.op == fake::Op::ReadConsole) {
                if (reads_ >= model.Reads().size())
                    Mismatch("a console read the model does not make");
                const Model::Read& read = model.Reads()[reads_++];
                if (call.number != read.requested) Mismatch("a console read's count");
                if (call.bytes != read.delivered) Mismatch("a console read's bytes");
            }
        }
        if (reads_ != model.Reads().size()) Mismatch("a console read the model makes is missing");
        // What was compared before is the same still; only what came since is new.
        const std::string& expected = model.Output();
        if (written_.size() != expected.size() ||
            std::string_view(written_).substr(compared_) !=
                std::string_view(expected).substr(compared_)) {
            std::size_t at = compared_;
            while (at < written_.size() && at < expected.size() && written_[at] == expected[at])
                ++at;
            Mismatch("what was written, from byte " + std::to_string(at) + " of " +
                     std::to_string(written_.size()) + ": [" + written_.substr(at, 60) +
                     "], the model's (of " + std::to_string(expected.size()) + "): [" +
                     expected.substr(at, 60) + "]");
        }
        compared_ = written_.size();
        if (fake::InputMode() !=
            (console80::platform::ENABLE_PROCESSED_INPUT | console80::platform::ENABLE_LINE_INPUT |
             console80::platform::ENABLE_ECHO_INPUT)) {
            Mismatch("the input mode is not the one found");
        }
        if (fake::Now() != model.Input().Now()) {
            Mismatch("the clock is at " + std::to_string(fake::Now()) + " ms, the model's at " +
                     std::to_string(model.Input().Now()));
        }
        // A pipe's script is read ahead in blocks; a terminal's keys one by one.
        if (setup == Setup::kTerminal && fake::BytesUnread() != model.Input().Unread()) {
            Mismatch("bytes left unread: " + std::to_string(fake::BytesUnread()) +
                     ", the model's " + std::to_string(model.Input().Unread()));
        }
    }

private:
    std::size_t checked_ = 0;
    std::size_t reads_ = 0;
    std::string written_;
    std::size_t compared_ = 0;
};

// ------------------------------------------------------------ The input's parts

constexpr std::size_t read_limits[] = {0, 1, 2, 3, 5, 64, 4095, 4096};

struct EditingCharacters {
    unsigned char erase, kill, word_erase, end_of_file;
};
// The defaults, `stty erase ^H`, others moved, and all disabled.
constexpr EditingCharacters editing_characters[] = {
    {0x7F, 0x15, 0x17, 0x04},
    {0x08, 0x15, 0x17, 0x04},
    {0x08, 0x18, 0x19, 0x1A},
    {0, 0, 0, 0},
};

// The input's bytes and pauses, given to the double and to the model alike.
// Stretching stops at three times the line limit: lines in pieces, an entry
// at its limit and the layer's script buffer filled to its end are within
// it, and longer inputs find nothing new, only slowly.
void Schedule(const std::uint8_t* bytes, std::size_t size, Arrivals& model) {
    constexpr std::size_t stretch_limit = 3 * 4096;
    long at = 0;
    std::size_t stretched = 0;
    std::string burst;
    const auto arrive = [&] {
        fake::Arrive(burst);
        for (const char c : burst) model.Add(static_cast<unsigned char>(c), at);
        burst.clear();
    };
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == 0xFD && i + 1 < size) {
            arrive();
            fake::Pause(bytes[i + 1]);
            at += bytes[i + 1];
            ++i;
        } else if (bytes[i] == 0xFE && i + 2 < size && stretched < stretch_limit) {
            const std::size_t count =
                std::min(std::size_t{bytes[i + 1]} * 64, stretch_limit - stretched);
            burst.append(count, static_cast<char>(bytes[i + 2]));
            stretched += count;
            i += 2;
        } else if (bytes[i] == 0xFC && i + 1 < size) {
            burst += static_cast<char>(bytes[++i]);
        } else {
            burst += static_cast<char>(bytes[i]);
        }
    }
    arrive();
    model.End(at);
}

// Seventeen kinds of call; a step from 1 to 16 visits all of them every
// seventeen calls.
constexpr std::uint32_t kinds_of_call = 17;

void Call(Model& model, std::uint32_t kind) {
    if (kind < 8) {
        CheckReadString(model, string_limits[kind]);
    } else if (kind == 8) {
        CheckReadSigned(model);
    } else if (kind == 9) {
        CheckReadHex32(model);
    } else if (kind == 10) {
        WaitForEnter();
        ModelWaitForEnter(model);
    } else if (kind == 11 || kind == 12 || kind == 13) {
        CheckDelivery(model, kind == 11 ? 1 : kind == 12 ? 2 : kLineLimit + 3);
    } else {
        CheckReadKeystroke(model);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* given, std::size_t given_size) {
    const PaddedInput<3> padded(given, given_size);
    const std::uint8_t* data = padded.data();
    const std::size_t size = padded.size();
    const Setup setup = (data[0] & 1) != 0 ? Setup::kTerminal : Setup::kPipe;
    fake::InputSetup input_setup;
    input_setup.kind =
        setup == Setup::kTerminal ? fake::InputKind::kTerminal : fake::InputKind::kPipe;
    input_setup.read_limit = read_limits[(data[0] >> 1) & 7];
    input_setup.settings.utf8 = (data[0] & 0x10) == 0;
    const EditingCharacters& characters = editing_characters[(data[0] >> 5) & 3];
    input_setup.settings.erase = characters.erase;
    input_setup.settings.kill = characters.kill;
    input_setup.settings.word_erase = characters.word_erase;
    input_setup.settings.end_of_file = characters.end_of_file;
    const std::uint32_t first = data[1] % kinds_of_call;
    const std::uint32_t step = 1u + data[1] % (kinds_of_call - 1);
    const std::size_t listed = std::min<std::size_t>(data[2] % 32, size - 3);
    const std::uint8_t* calls = data + 3;
    const std::uint8_t* input = calls + listed;
    const std::size_t input_size = size - 3 - listed;

    // The screen is not what this fuzzer looks at: one row is the cheapest to
    // scroll, and an entry's width is still a terminal's 80 columns.
    fake::Reset(80, 1);
    fake::UseInput(input_setup);
    Model model(setup, input_setup.settings);
    Schedule(input, input_size, model.Input());
    PlatformChecks checks;
    // Every call but a refused ReadString consumes input, and the input ends.
    for (std::uint32_t call = 0; !model.Ended(); ++call) {
        const std::uint32_t kind = call < listed ? calls[call] % kinds_of_call
                                                 : (first + (call - listed) * step) % kinds_of_call;
        Call(model, kind);
        checks.After(model, setup);
        if (call > 1000000) Mismatch("no end of input");
    }
    // The end of input stays the end.
    CheckDelivery(model, kLineLimit + 3);
    checks.After(model, setup);
    // Each run leaves the double as it found it: what a run keeps allocated
    // would send libFuzzer after a leak for every new input.
    fake::Reset(80, 1);
    return 0;
}
