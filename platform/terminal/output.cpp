// Only POSIX output lives here: the standard handles and the output buffer.
// The write(2) calls that empty it live in writes.cpp, the cursor and colour
// sequences in terminal_text.cpp, and how bytes are translated for a terminal
// in text_translation.cpp.
//
// On a terminal every output operation is written out before it returns, in
// one write: a person watches it arrive, and a program that writes on its own
// afterwards must find the cursor and colour where the operation left them.
// Output to anything else is gathered and written out before every pause,
// before a read that has to wait for its input, at the exit, and whenever the
// buffer fills; its bytes go out exactly as written.

#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "platform/terminal/internal.h"

namespace console80::platform {
namespace terminal {
namespace {

// Room for the translation of any line that the input side echoes (4095
// characters, each at most three bytes on a terminal) and of every text the
// library writes, so that each goes out in one write. The bytes stand apart
// from the descriptor's -1, all zero, so that they take no room in a program's
// file (a WebAssembly module keeps every initialised byte).
struct OutputBuffer {
    int fd = -1;
    std::size_t used = 0;
};
OutputBuffer output;
char output_bytes[16384];

void RegisterExitFlush() {
    static bool registered = false;
    if (!registered) {
        std::atexit(FinishOutput);
        registered = true;
    }
}

}  // namespace

bool IsTerminal(HANDLE handle) {
    // Whether a descriptor is a terminal cannot change while the program runs.
    static signed char known[3] = {-1, -1, -1};
    if (handle < 0 || handle > 2) {
        return ::isatty(static_cast<int>(handle)) == 1;
    }
    if (known[handle] < 0) {
        known[handle] = ::isatty(static_cast<int>(handle)) == 1 ? 1 : 0;
    }
    return known[handle] == 1;
}

// Output to another descriptor first sends out what is gathered for the last.
void UseOutput(int fd) {
    if (fd != output.fd) {
        ReleaseHeldLead(output.fd);
        SendGathered();
        output.fd = fd;
        RegisterExitFlush();
    }
}

void Gather(int fd, const char* bytes, std::size_t count) {
    UseOutput(fd);
    while (count > 0) {
        if (output.used == sizeof output_bytes) {
            SendGathered();
        }
        const std::size_t room = sizeof output_bytes - output.used;
        const std::size_t part = count < room ? count : room;
        std::memcpy(output_bytes + output.used, bytes, part);
        output.used += part;
        bytes += part;
        count -= part;
    }
}

void SendGathered() {
    if (output.used > 0) {
        WriteAll(output.fd, output_bytes, output.used);
        output.used = 0;
    }
}

bool ReleaseHeldText() { return ReleaseHeldLead(output.fd); }

void WriteText(int fd, const void* bytes, std::size_t count) {
    if (IsTerminal(fd)) {
        WriteForTerminal(fd, static_cast<const unsigned char*>(bytes), count);
    } else {
        Gather(fd, static_cast<const char*>(bytes), count);
    }
}

// A flush asked for while another call is in progress is that call's to do.
void FlushOutput() {
    const OutputCall call;
    if (!call.Interrupts()) {
        SendGathered();
    }
}

// At the exit nothing more can follow a held byte, and the cursor goes where
// the last operation left it.
void FinishOutput() {
    const OutputCall call;
    if (!call.Interrupts()) {
        PutCursorInPlace();
        ReleaseHeldLead(output.fd);
        SendGathered();
    }
}

}  // namespace terminal

HANDLE GetStdHandle(DWORD which) {
    if (which == STD_INPUT_HANDLE) {
        return STDIN_FILENO;
    }
    if (which == STD_OUTPUT_HANDLE) {
        return STDOUT_FILENO;
    }
    return -1;
}

BOOL WriteConsoleA(HANDLE handle, const void* bytes, DWORD count, DWORD* written, void*) {
    const int fd = static_cast<int>(handle);
    {
        const terminal::OutputCall call;
        if (call.Interrupts()) {
            terminal::HoldText(fd, bytes, count);
        } else {
            terminal::WriteText(fd, bytes, count);
        }
    }
    if (written != nullptr) {
        *written = count;
    }
    return 1;
}

}  // namespace console80::platform
