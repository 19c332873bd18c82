// Only Windows input lives here: the console's own line and key reads, and for
// input that is not a console the raw reads under the script delivery of
// platform/delivery.cpp. The console input mode lives in terminal_mode.cpp.
//
// On a console the read, the flush and the mode are the console's own: it
// echoes, edits and ends lines with CR LF itself. Input that is not a console
// refuses every console call; there lines and keys are delivered by the same
// rules as on POSIX (a line as its characters and CR LF, cut at the request
// with the rest pending, echoed to standard output; a key read takes one byte,
// a line feed as Enter), so that a piped run gives the same bytes on both.

#include "platform/shared/delivery.h"
#include "platform/windows/internal.h"

namespace console80::platform {
namespace delivery {

std::size_t ReadSome(HANDLE input, char* bytes, std::size_t room) {
    ::DWORD got = 0;
    // A broken pipe is the end of input, like the end of a file.
    if (!::ReadFile(input, bytes, static_cast<::DWORD>(room), &got, nullptr)) {
        return 0;
    }
    return got;
}

// A file is always ready, and a read of it ends at once. A pipe is looked into
// until something waits there or the writer has gone, when a read sees the end.
bool WaitReadable(HANDLE input, int wait_ms) {
    if (wait_ms < 0 || ::GetFileType(input) != FILE_TYPE_PIPE) {
        return true;
    }
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(wait_ms);
    for (;;) {
        ::DWORD available = 0;
        if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) || available > 0) {
            return true;
        }
        if (::GetTickCount64() >= deadline) {
            return false;
        }
        ::Sleep(1);
    }
}

}  // namespace delivery

namespace windows {
namespace {

bool TakeScriptInput(HANDLE input) {
    if ((RedirectedInputMode() & ENABLE_LINE_INPUT) != 0) {
        return delivery::TakeScriptLine(input);
    }
    return delivery::TakeKey(input, delivery::NextScriptByte);
}

}  // namespace
}  // namespace windows

BOOL ReadConsoleA(HANDLE input, void* buffer, DWORD requested, DWORD* delivered,
                  void* input_control) {
    if (::ReadConsoleA(input, buffer, requested, delivered, input_control)) {
        return 1;
    }
    if (windows::IsConsole(input)) {
        return 0;
    }
    const DWORD count = delivery::Deliver(input, buffer, requested, windows::TakeScriptInput);
    if (delivered != nullptr) {
        *delivered = count;
    }
    return 1;
}

BOOL FlushConsoleInputBuffer(HANDLE input) {
    if (::FlushConsoleInputBuffer(input)) {
        return 1;
    }
    if (windows::IsConsole(input)) {
        return 0;
    }
    delivery::DropPending();
    return 1;
}

}  // namespace console80::platform
