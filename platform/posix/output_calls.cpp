// Only the rule of one output call at a time lives here: the flag of a call in
// progress, and the calls held meanwhile.
//
// A signal handler may call the library while the program's own call is in
// the middle of its work: a write waiting for a stalled reader, the buffer
// half filled, the colour or the cursor half known. Its call then must not
// touch any of that. It copies what it asks for (a text, a cursor move, a
// colour) into a buffer of its own and returns; the interrupted call makes the
// held calls through the same code as any other, in the order asked, once its
// own work is done, and sends them out. So every byte goes out once, and what
// the handler wrote follows the interrupted call, whole. A handler that runs
// while no call is in progress (the program computing, sleeping or waiting for
// a key) writes at once.
//
// The handlers run on the program's own thread: once one has interrupted the
// program, it runs to its end before the program goes on. Only the buffer of
// held calls can be reached by two of them at once (a handler interrupted by
// another's), so it is changed with every signal held off.

#include <csignal>
#include <cstdint>
#include <cstring>

#include "platform/terminal/internal.h"
#include "platform/terminal/signal_shared.h"

namespace console80::platform::terminal {
namespace {

SignalShared<int> call_in_progress;

// Each held call: this header, then its text, COORD or WORD. The header names
// the routine that makes the call, so that only a program that moves the
// cursor or sets a colour links what those calls need.
using HeldCall = void (*)(int fd, const unsigned char* payload, std::size_t size);
struct HeldHeader {
    HeldCall make;
    int fd;
    std::uint32_t size;
};

// The calls held and not yet made, in the order asked. One that does not fit
// is left out whole, never cut. A handler's calls may then be kept in part:
// its colour change kept, and the change back that it made after its text
// left out. So once a call has been left out beside others, the colour in
// effect before the held calls is put back after them, and the program's own
// text never comes out in a handler's colour.
struct HeldCalls {
    unsigned char bytes[4096];
    SignalShared<std::size_t> end;  // the end of the last one held
    SignalShared<bool> left_out;    // a call did not fit beside others
};
HeldCalls held_calls;

// The colour in effect before the first held colour made, and what puts it
// back: noted by that colour's call, so that only a program that sets colours
// links it.
struct ColourBefore {
    void (*put_back)(int fd, WORD attribute) = nullptr;
    int fd = -1;
    WORD attribute = 0;
};
ColourBefore colour_before;

class SignalsHeldOff {
public:
    SignalsHeldOff() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsHeldOff() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeldOff(const SignalsHeldOff&) = delete;
    SignalsHeldOff& operator=(const SignalsHeldOff&) = delete;

private:
    sigset_t previous_;
};

void Hold(HeldCall make, int fd, const void* payload, std::size_t size) {
    const SignalsHeldOff quiet;
    const std::size_t at = held_calls.end.Read();
    if (size > sizeof held_calls.bytes ||
        at + sizeof(HeldHeader) + size > sizeof held_calls.bytes) {
        if (at > 0) {
            held_calls.left_out.Publish(true);
        }
        return;
    }
    const HeldHeader header{make, fd, static_cast<std::uint32_t>(size)};
    std::memcpy(held_calls.bytes + at, &header, sizeof header);
    std::memcpy(held_calls.bytes + at + sizeof header, payload, size);
    held_calls.end.Publish(at + sizeof header + size);
}

void MakeHeldText(int fd, const unsigned char* payload, std::size_t size) {
    WriteText(fd, payload, size);
}

void MakeHeldCursorMove(int fd, const unsigned char* payload, std::size_t) {
    COORD position{};
    std::memcpy(&position, payload, sizeof position);
    MoveTerminalCursor(fd, position);
}

void PutColourBack(int fd, WORD attribute) { SetTerminalColour(fd, attribute); }

void MakeHeldColour(int fd, const unsigned char* payload, std::size_t) {
    WORD attribute = 0;
    std::memcpy(&attribute, payload, sizeof attribute);
    if (colour_before.put_back == nullptr) {
        colour_before = {PutColourBack, fd, TerminalColourInEffect()};
    }
    SetTerminalColour(fd, attribute);
}

// Makes every held call, those held meanwhile too, and sends them out. The
// call being made stays at the front; once made, it gives its room to those
// held after it.
void MakeHeldCalls() {
    if (held_calls.end.Read() == 0) {
        return;
    }
    bool left_out = false;
    std::size_t made = 0;
    for (;;) {
        {
            const SignalsHeldOff quiet;
            const std::size_t left = held_calls.end.Read() - made;
            std::memmove(held_calls.bytes, held_calls.bytes + made, left);
            held_calls.end.Publish(left);
            if (left == 0) {
                left_out = held_calls.left_out.Take();
                break;
            }
        }
        HeldHeader header{};
        std::memcpy(&header, held_calls.bytes, sizeof header);
        made = sizeof header + header.size;
        header.make(header.fd, held_calls.bytes + sizeof header, header.size);
    }
    if (left_out && colour_before.put_back != nullptr) {
        colour_before.put_back(colour_before.fd, colour_before.attribute);
    }
    colour_before.put_back = nullptr;
    SendGathered();
}

}  // namespace

// A call held just before another released the output, and not yet made,
// goes before this one.
OutputCall::OutputCall() : interrupts_(call_in_progress.Read() != 0), saved_errno_(errno) {
    if (!interrupts_) {
        call_in_progress.Announce(1);
        MakeHeldCalls();
    }
}

OutputCall::~OutputCall() {
    if (!interrupts_) {
        for (;;) {
            MakeHeldCalls();
            call_in_progress.Publish(0);
            // A handler may have held a call after the last look and before
            // the release.
            if (held_calls.end.Read() == 0) {
                break;
            }
            call_in_progress.Announce(1);
        }
    }
    errno = saved_errno_;
}

void HoldText(int fd, const void* bytes, std::size_t count) {
    Hold(MakeHeldText, fd, bytes, count);
}

void HoldCursorMove(int fd, COORD position) {
    Hold(MakeHeldCursorMove, fd, &position, sizeof position);
}

void HoldColour(int fd, WORD attribute) { Hold(MakeHeldColour, fd, &attribute, sizeof attribute); }

}  // namespace console80::platform::terminal
