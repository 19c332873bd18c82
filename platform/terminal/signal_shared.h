// Only the types of what the program and its signal handlers share live here,
// with the list of every such datum and the rule that keeps it safe.
//
// A handler runs on the program's own thread and to its end before the
// program goes on, so nothing shared needs a lock. What needs care is order:
// a compiler keeps the program's stores in the order written only where
// something tells it to, and a handler that comes between two of them sees
// whichever the compiler put first. Each datum below that is written on one
// side and read on the other sits behind one of these types, which carry the
// ordering it needs, so that no site has to remember a fence.
//
// What a handler reads or writes, and why each is safe:
//   terminal_mode.cpp
//     mode_altered             SignalShared: published by the program with the
//                              mode signals held off, read by the handlers.
//     original_mode, terminal_fd
//                              written once, before the first signal is
//                              borrowed and so before any handler of ours runs.
//     altered_mode, borrowed[], stops_dropped
//                              written with the mode signals held off
//                              (sigprocmask, which the compiler cannot see
//                              through: every store is done before it returns)
//                              or by a mode signal's handler, which holds the
//                              other mode signals off.
//     continued, seen_resize, seen_handled, seen_continue, seen_stop
//                              SignalShared: set by a handler, taken by the
//                              program in one exchange, so that a handler
//                              between the look and the reset is never lost.
//     width_seen, height_seen, seen_shorter
//                              SignalShared: the first two published by the
//                              program with the mode signals held off, then
//                              by SIGWINCH's handler, which holds the others
//                              off; the last set by that handler and taken
//                              by the program in one exchange.
//   entry_leaving.cpp
//     the leaving bytes        SignalSharedRecord: the program writes the copy
//                              that is not on show, then shows it; a handler
//                              only ever reads a whole record.
//   output_calls.cpp
//     call_in_progress         SignalShared: announced before the call's work,
//                              published after it; a handler that finds it set
//                              leaves all of the output alone.
//     the held calls           their bytes written with every signal held off,
//                              past the end that a SignalShared publishes; the
//                              program reads a call only below the end it read.
//     colour_before            touched only by whoever owns the output call.
//   the output's state (output.cpp, terminal_text.cpp, text_translation.cpp,
//   cursor_column.cpp, terminal_kind.cpp: the buffer, the colour and cursor
//   known, the byte held back, the tracked column, the terminal's kind)
//                              touched only by whoever owns the output call:
//                              the program inside one, or a handler that came
//                              while none was in progress and so owns its own.
//     output_operations        SignalShared: counted by the owner of an output
//                              call, read by the line editor between calls to
//                              learn whether a handler wrote.
//   errno                      saved and put back by every handler of ours and
//                              by every output call.
//   keys_ahead.cpp, delivery.cpp, the line editor's state
//                              never reached from a handler: no routine that a
//                              handler may call reads input.
#pragma once

#include <atomic>

namespace console80::platform::terminal {

// A value that a handler reads or writes: lock-free, so that its load and its
// store are each one access that no handler can split.
template <typename T>
class SignalShared {
    static_assert(std::atomic<T>::is_always_lock_free);

public:
    constexpr SignalShared() = default;
    constexpr explicit SignalShared(T initial) : value_(initial) {}
    SignalShared(const SignalShared&) = delete;
    SignalShared& operator=(const SignalShared&) = delete;

    // The value, and every store published before it.
    T Read() const {
        const T value = value_.load(std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_acquire);
        return value;
    }

    // Stores `value` after every store before it: a handler that reads it
    // finds them done.
    void Publish(T value) {
        std::atomic_signal_fence(std::memory_order_release);
        value_.store(value, std::memory_order_relaxed);
    }

    // Stores `value` before every access after it: a flag that keeps a
    // handler away from what follows is up before that begins.
    void Announce(T value) {
        value_.store(value, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }

    // The value, leaving T{} in its place in the same access.
    T Take() {
        const T value = value_.exchange(T{}, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_acquire);
        return value;
    }

private:
    std::atomic<T> value_{};
};

// A record that the program rewrites and a handler reads. There are two
// copies: the program writes the one not on show, then shows it, so a handler
// that comes in the middle finds the last record shown, whole, never a mix of
// two.
template <typename Record>
class SignalSharedRecord {
public:
    // Program side: `write(record)` fills the copy not on show, which is then
    // shown.
    template <typename Write>
    void Rewrite(Write write) {
        const int spare = shown_.Read() == 1 ? 1 : 0;
        write(copies_[spare]);
        shown_.Publish(spare + 1);
    }

    // Either side: none is shown from now on.
    void Withdraw() { shown_.Publish(0); }

    // The record on show, or nullptr when none is.
    const Record* Shown() const {
        const int shown = shown_.Read();
        return shown == 0 ? nullptr : &copies_[shown - 1];
    }

private:
    Record copies_[2]{};
    SignalShared<int> shown_;  // 0 for none, else the copy's index + 1
};

}  // namespace console80::platform::terminal
