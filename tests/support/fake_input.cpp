// The keyboard model of the recording double.
#include <algorithm>
#include <deque>

#include "tests/support/fake_platform.h"

namespace fake {
namespace {

struct Keyboard {
    std::string waiting;             // typed, not yet read
    std::deque<std::string> bursts;  // to be typed when a read waits
    std::string pending;             // presented, not yet delivered
};

Keyboard& TheKeyboard() {
    static Keyboard keyboard;
    return keyboard;
}

bool TypeNextBurst(Keyboard& keyboard) {
    if (keyboard.bursts.empty()) return false;
    keyboard.waiting += keyboard.bursts.front();
    keyboard.bursts.pop_front();
    return true;
}

// The console's line editing, echoed key by key.
std::string EditLine(std::string_view keys) {
    std::string line;
    for (const char key : keys) {
        if (key == '\b') {
            if (!line.empty()) {
                line.pop_back();
                EchoToScreen("\b \b");
            }
        } else {
            line += key;
            EchoToScreen(std::string_view(&key, 1));
        }
    }
    EchoToScreen("\r\n");
    return line;
}

bool TakeLine(Keyboard& keyboard) {
    std::size_t enter;
    while ((enter = keyboard.waiting.find('\r')) == std::string::npos) {
        if (!TypeNextBurst(keyboard)) {
            if (keyboard.waiting.empty()) return false;
            enter = keyboard.waiting.size();
            break;
        }
    }
    keyboard.pending = EditLine(std::string_view(keyboard.waiting).substr(0, enter)) + "\r\n";
    keyboard.waiting.erase(0, enter + 1);
    return true;
}

bool TakeKey(Keyboard& keyboard) {
    if (keyboard.waiting.empty() && !TypeNextBurst(keyboard)) return false;
    keyboard.pending = keyboard.waiting.substr(0, 1);
    keyboard.waiting.erase(0, 1);
    return true;
}

}  // namespace

void ResetInput() {
    TheKeyboard() = Keyboard{};
    ResetInputMode();
}

void TypeAhead(std::string_view keys) { TheKeyboard().waiting += keys; }
void WillType(std::string_view keys) { TheKeyboard().bursts.emplace_back(keys); }
std::string PendingRest() { return TheKeyboard().pending; }

std::string UnreadKeys() {
    std::string keys = TheKeyboard().waiting;
    for (const std::string& burst : TheKeyboard().bursts) keys += burst;
    return keys;
}

}  // namespace fake

namespace console80::platform {

BOOL ReadConsoleA(HANDLE input, void* buffer, DWORD requested, DWORD* delivered,
                  void* input_control) {
    fake::Call& call = fake::RecordCall(fake::Op::ReadConsole, input, requested);
    call.count_word = delivered;
    call.reserved_null = input_control == nullptr;
    fake::Keyboard& keyboard = fake::TheKeyboard();
    DWORD count = 0;
    if (input == fake::input_handle && requested > 0) {
        const bool line_input = (fake::InputMode() & ENABLE_LINE_INPUT) != 0;
        if (!keyboard.pending.empty() ||
            (line_input ? fake::TakeLine(keyboard) : fake::TakeKey(keyboard))) {
            count = static_cast<DWORD>(std::min<std::size_t>(requested, keyboard.pending.size()));
            call.bytes = keyboard.pending.substr(0, count);
            keyboard.pending.erase(0, count);
        }
    }
    call.bytes.copy(static_cast<char*>(buffer), count);
    if (delivered != nullptr) *delivered = count;
    return input == fake::input_handle;
}

BOOL FlushConsoleInputBuffer(HANDLE input) {
    fake::RecordCall(fake::Op::FlushInput, input, 0);
    if (input != fake::input_handle) return 0;
    fake::TheKeyboard().waiting.clear();
    fake::TheKeyboard().pending.clear();
    return 1;
}

}  // namespace console80::platform
