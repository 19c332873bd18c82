// The keyboard of the recording double: the raw input with its fake clock
// under the layer's own delivery (platform/shared/delivery.cpp), put together
// as each platform puts it: a console's line editing and key reads as a
// console does them, a pipe's script, and a terminal's keys and lines with
// the portable line editor (platform/editing/line_editing.h) as the POSIX
// layer runs it (platform/terminal/input.cpp, platform/posix/line_editor.cpp).
#include <algorithm>
#include <vector>

#include "platform/editing/line_editing.h"
#include "platform/shared/delivery.h"
#include "tests/support/fake_platform.h"

namespace fake {
namespace {

namespace delivery = console80::platform::delivery;
namespace editing = console80::editing;

struct Arrival {
    unsigned char byte;
    long at;
};

struct TimedInput {
    InputSetup setup;
    std::vector<Arrival> arrivals;
    long schedule = 0;     // when the next bytes scheduled arrive; the end of input
    std::size_t next = 0;  // the first byte not read
    long now = 0;
    std::string drawing;
};

TimedInput& TheInput() {
    static TimedInput input;
    return input;
}

// When the next read finds something: the next byte, or the end of input.
long ReadableAt(const TimedInput& input) {
    return input.next < input.arrivals.size() ? input.arrivals[input.next].at : input.schedule;
}

bool Arrived(const TimedInput& input) {
    return input.next < input.arrivals.size() && input.arrivals[input.next].at <= input.now;
}

InputKind Kind() { return TheInput().setup.kind; }

// The next byte, waited for as long as wait_ms allows (for ever when
// negative); -1 when none comes or the input has ended.
int NextByte(HANDLE input, int wait_ms) {
    if (wait_ms >= 0 && !delivery::WaitReadable(input, wait_ms)) {
        return -1;
    }
    char byte = 0;
    return delivery::ReadSome(input, &byte, 1) == 1 ? static_cast<unsigned char>(byte) : -1;
}

// ------------------------------------------------------------- A console

void EchoKey(char key) { EchoToScreen(std::string_view(&key, 1)); }

// A console's line buffer is full at the longest line the delivery holds;
// the keys typed past it are lost, as a full console drops them.
bool TakeConsoleLine(HANDLE input) {
    std::string line;
    int key = NextByte(input, -1);
    if (key < 0) {
        return false;
    }
    for (; key >= 0 && key != '\r'; key = NextByte(input, -1)) {
        if (key != '\b') {
            if (line.size() < delivery::line_limit) {
                line += static_cast<char>(key);
                EchoKey(static_cast<char>(key));
            }
        } else if (!line.empty()) {
            line.pop_back();
            EchoToScreen("\b \b");
        }
    }
    EchoToScreen("\r\n");
    delivery::PresentLine(line.data(), line.size());
    return true;
}

bool TakeConsoleKey(HANDLE input) {
    const int key = NextByte(input, -1);
    if (key < 0) {
        return false;
    }
    delivery::PresentKey(static_cast<unsigned char>(key));
    return true;
}

// ------------------------------------------------------------ A terminal

// Before a wait the screen shows the entry as it stands, as on the terminal.
int NextEditedByte(HANDLE input, int wait_ms) {
    if (!Arrived(TheInput())) {
        editing::Draw();
    }
    return NextByte(input, wait_ms);
}

void KeepDrawing(const char* bytes, std::size_t count) { TheInput().drawing.append(bytes, count); }

// A byte read past a key's end goes back to be the next read's.
void PutBack(int byte) {
    TimedInput& timed = TheInput();
    if (byte >= 0 && timed.next > 0 && timed.arrivals[timed.next - 1].byte == byte) {
        --timed.next;
    }
}

bool TakeEditedLine(HANDLE input) {
    const editing::Settings& settings = TheInput().setup.settings;
    Screen& screen = TheScreen();
    editing::Begin(settings, screen.Cursor().X, screen.Width(), KeepDrawing);
    editing::ByteSource source{input, NextEditedByte};
    const editing::Outcome outcome = editing::EditEntry(source);
    PutBack(source.held);
    if (outcome != editing::Outcome::kDone) {
        return false;
    }
    editing::DrawLineBreak();
    editing::PresentEntry();
    std::size_t length = 0;
    const char* line = editing::EntryBytes(&length);
    EchoToScreen(std::string_view(line, length));
    EchoToScreen("\r\n");
    return true;
}

bool TakeInput(HANDLE input) {
    if (Kind() == InputKind::kConsole) {
        return (InputMode() & console80::platform::ENABLE_LINE_INPUT) != 0 ? TakeConsoleLine(input)
                                                                           : TakeConsoleKey(input);
    }
    return delivery::TakeInputIn(input, InputMode(), Kind() == InputKind::kTerminal,
                                 {TakeEditedLine, NextByte});
}

}  // namespace

void ResetInput() { UseInput(InputSetup{}); }

void UseInput(const InputSetup& setup) {
    TheInput() = TimedInput{};
    ResetInputMode();
    TheInput().setup = setup;
    delivery::ForgetInput();
    editing::ClearHistory();
}

void Arrive(std::string_view bytes) {
    TimedInput& input = TheInput();
    for (const char byte : bytes) {
        input.arrivals.push_back({static_cast<unsigned char>(byte), input.schedule});
    }
}

void Pause(long milliseconds) { TheInput().schedule += milliseconds; }
long Now() { return TheInput().now; }
std::size_t BytesUnread() { return TheInput().arrivals.size() - TheInput().next; }
const std::string& EditorDrawing() { return TheInput().drawing; }

// Typed now: after what has arrived, before what is still to come.
void TypeAhead(std::string_view keys) {
    TimedInput& input = TheInput();
    auto at = input.arrivals.begin() + static_cast<std::ptrdiff_t>(input.next);
    while (at != input.arrivals.end() && at->at <= input.now) ++at;
    for (const char key : keys) {
        at = input.arrivals.insert(at, {static_cast<unsigned char>(key), input.now}) + 1;
    }
}

void WillType(std::string_view keys) {
    Pause(1);
    Arrive(keys);
}

std::string PendingRest() {
    std::size_t length = 0;
    const char* bytes = delivery::PendingBytes(&length);
    return std::string(bytes, length);
}

std::string UnreadKeys() {
    const TimedInput& input = TheInput();
    std::string keys;
    for (std::size_t i = input.next; i < input.arrivals.size(); ++i) {
        keys += static_cast<char>(input.arrivals[i].byte);
    }
    return keys;
}

}  // namespace fake

namespace console80::platform {
namespace delivery {

bool WaitReadable(HANDLE input, int wait_ms) {
    fake::TimedInput& timed = fake::TheInput();
    if (input != fake::input_handle) {
        return true;  // a read of it fails at once
    }
    const long at = fake::ReadableAt(timed);
    if (wait_ms < 0 || at <= timed.now + wait_ms) {
        timed.now = std::max(timed.now, at);
        return true;
    }
    timed.now += wait_ms;
    return false;
}

std::size_t ReadSome(HANDLE input, char* bytes, std::size_t room) {
    if (input != fake::input_handle) {
        return 0;
    }
    WaitReadable(input, -1);
    fake::TimedInput& timed = fake::TheInput();
    const std::size_t limit = timed.setup.read_limit;
    std::size_t count = 0;
    while (count < room && (limit == 0 || count < limit) && fake::Arrived(timed)) {
        bytes[count++] = static_cast<char>(timed.arrivals[timed.next++].byte);
    }
    return count;
}

}  // namespace delivery

BOOL ReadConsoleA(HANDLE input, void* buffer, DWORD requested, DWORD* delivered,
                  void* input_control) {
    fake::Call& recorded = fake::RecordCall(fake::Op::ReadConsole, input, requested);
    recorded.count_word = delivered;
    recorded.reserved_null = input_control == nullptr;
    // The read may echo, and each write is recorded after this call.
    const std::size_t index = fake::Calls().size() - 1;
    const DWORD count = input == fake::input_handle
                            ? delivery::Deliver(input, buffer, requested, fake::TakeInput)
                            : 0;
    fake::RecordedCall(index).bytes.assign(static_cast<const char*>(buffer), count);
    if (delivered != nullptr) *delivered = count;
    return input == fake::input_handle;
}

BOOL FlushConsoleInputBuffer(HANDLE input) {
    fake::RecordCall(fake::Op::FlushInput, input, 0);
    if (input != fake::input_handle) return 0;
    delivery::DropPending();
    fake::TimedInput& timed = fake::TheInput();
    if (fake::Kind() != fake::InputKind::kPipe) {
        while (fake::Arrived(timed)) ++timed.next;
    }
    return 1;
}

}  // namespace console80::platform
