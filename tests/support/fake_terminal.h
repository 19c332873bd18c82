// A terminal for the POSIX line editor's own files (platform/posix/
// line_editor.cpp, keys_ahead.cpp, entry_leaving.cpp, entry_resize.cpp) in
// the process: link fake_terminal.cpp in place of terminal_calls.cpp and of
// the layer's other files. Its keys and signals arrive at set moments of a
// fake monotonic clock, which moves on only while the editor waits or reads;
// what the editor writes goes to a screen of cells, which answers a question
// about its cursor when told to. A signal does to the screen what the process
// and the shell would: a stop leaves the entry through LeaveEditedEntry and
// the shell writes its lines below; a handler writes through the library
// (held while an output call is in progress) or writes nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fake_terminal {

enum class Signal : unsigned char {
    kResize,          // borrowed: the terminal's width is now `width`, its rows kept
    kStop,            // a stop, then a continue from the shell
    kContinue,        // a continue alone
    kHandlerWrote,    // the program's own handler, writing "[U]" through the library
    kBorrowedSilent,  // a handler of a borrowed signal that writes nothing
    kBorrowedWrote,   // the same, writing "[B]" through the library
    kInterrupted,     // a handler that does nothing: only the read ends
};

struct SignalAt {
    long at = 0;
    Signal signal = Signal::kInterrupted;
    int width = 0;          // kResize
    bool restarts = false;  // kHandlerWrote: installed with SA_RESTART
};

struct Arrival {
    long at = 0;
    unsigned char byte = 0;
};

struct Cell {
    std::string text;  // "" for a blank
};

struct Screen {
    int width = 80;
    std::vector<std::vector<Cell>> rows;
    long row = 0;
    int column = 0;
    bool pending = false;
    std::vector<Cell>& Row(long r);
    const std::string& At(long r, int c) { return Row(r)[static_cast<std::size_t>(c)].text; }
};

struct Terminal {
    // Set before the run.
    bool answers = true;  // the terminal answers ESC [ 6 n
    long answer_delay = 0;
    std::vector<Arrival> keys;      // in order of arrival
    std::vector<SignalAt> signals;  // in order
    // The run.
    long now = 0;
    std::size_t next_key = 0;
    std::size_t next_signal = 0;
    std::vector<Arrival> answer_bytes;
    Screen screen;
    console80::platform::DWORD mode = 0;
    bool entered_editing_mode = false;
    unsigned long output_operations = 0;
    int output_call_depth = 0;
    std::string held;  // a handler's text, written when the call in progress ends
    int leaving_writes = 0;
    long latest_deadline = 0;
    bool waited_readable = false;
    std::vector<std::string> lines;  // presented
    std::string failure;
    // Told when the editor blocks in a read with no key ahead, and when a
    // handler's text reached the screen, and after a signal did its part.
    std::function<void()> on_blocking_read;
    std::function<void()> on_handler_text;
    std::function<void(Signal)> on_signal;
    // Told when a stop has left the entry, before the shell writes.
    std::function<void()> on_left;
};

Terminal& The();
// Starts afresh: the clock at 0, a blank screen `width` wide, the line mode.
void Reset(int width);
// The program's own text, written through the library (a prompt).
void ProgramWrites(const std::string& text);
// Bytes fed to the screen as the terminal shows them.
void Show(const std::string& bytes);
void Fail(const std::string& what);

}  // namespace fake_terminal
