// Only what a terminal needs of the output lives here: the cursor and colour
// sequences, what the layer knows of the terminal's cursor and colour, and the
// writing out of text at once. How text is translated for the terminal lives
// in text_translation.cpp; the buffer and the writes live in output.cpp.
//
// Escape sequences written, and only when standard output is a terminal whose
// TERM is not "dumb", each in its shortest form:
//   ESC [ row ; column H          cursor to 1-based row and column
//                                 (SetConsoleCursorPosition, Y + 1 and X + 1); a 1 is
//                                 left out: ESC [ H top left, ESC [ row H, ESC [ ; column H
//   ESC [ codes m                 what changed of the attribute since the colour last
//                                 sent (SetConsoleTextAttribute): fg 30-37 or, with
//                                 intensity, 90-97; bg 40-47 or 100-107; 4 / 24
//                                 underline (0x8000) on / off; 7 / 27 reverse (0x4000).
//                                 The console's default colours are drawn in the
//                                 terminal's own: foreground 7 as 39, background 0 as 49.
//   ESC [ 0 [; codes] m           the whole attribute at once: 0 resets, then what is
//                                 not the terminal's default; the first colour of a run,
//                                 the first after a stop, and wherever it is shorter.
//   ESC [ J                       erase to the end of the screen, from the top left:
//                                 2000 blanks there, where an erase gives the same look
//                                 (the terminal's own background, no underline or
//                                 reverse), on a screen of at most 2000 cells
//   ESC [ row ; column H ESC [ 1 J
//                                 the same on a larger screen: from the top left to the
//                                 2000th cell
// Blanks written from the top left never scroll: at most a screenful goes out.
// Nothing else reaches the terminal as a control: text goes through the
// translation of text_translation.cpp. The input side writes no sequence of
// its own: the echo of a line taken in from a pipe, and the line break after a
// line ended by Ctrl+D, go out as text.
//
// When standard output is not a terminal, or TERM is "dumb", cursor moves and
// attribute changes write nothing, as a console refuses them on a handle that
// is not a console.

#include "platform/terminal/internal.h"
#include "platform/terminal/signal_shared.h"
#include "platform/terminal/terminal_sequences.h"

namespace console80::platform {
namespace terminal {
namespace {

// What the layer knows of the terminal: the colour it last sent, and where the
// cursor stands after a cursor move of its own, until text, a read or the
// program's own output may have moved it.
struct TerminalState {
    bool colour_sent = false;
    WORD colour = 0;
    // Set by the first colour sent and the first cursor move (only a move of
    // the layer's own makes the cursor known), so that a program that makes
    // neither links no sequences of theirs: the colour again after a stop,
    // the cursor placed, blanks from the top left turned into an erase.
    void (*send_colour_again)(int fd) = nullptr;
    void (*place_cursor)(int fd, int row, int column) = nullptr;
    bool (*blanks_from_the_top)(int fd, const unsigned char* bytes, std::size_t count) = nullptr;
    bool cursor_known = false;
    int row = 0;
    int column = 0;
    // An erase leaves the cursor at the top left, where blanks would have
    // moved it on; it is put there before anything else needs it.
    bool settle_pending = false;
    int settle_fd = -1;
    int settle_row = 0;
    int settle_column = 0;
};
TerminalState terminal;

// Escape sequences are whole units: nothing held back may join them.
void GatherSequence(int fd, const Sequence& sequence) {
    ReleaseHeldLead(fd);
    Gather(fd, sequence.bytes, sequence.length);
}

void PlaceCursor(int fd, int row, int column) {
    GatherSequence(fd, CursorTo(row, column));
    terminal.cursor_known = true;
    terminal.row = row;
    terminal.column = column;
    TrackCursorAt({column, false});
}

void Settle() {
    if (terminal.settle_pending) {
        terminal.settle_pending = false;
        terminal.place_cursor(terminal.settle_fd, terminal.settle_row, terminal.settle_column);
    }
}

// After a stop the shell may have moved the cursor and changed the colours.
// True when the process was continued since the last output operation.
bool ForgetAfterStop() {
    if (!TakeContinued()) {
        return false;
    }
    terminal.cursor_known = false;
    TrackCursorAt({});
    return true;
}

// How many output operations have reached the terminal: the line editor
// draws its entry anew when a signal's handler wrote during its read.
SignalShared<unsigned long> output_operations;

void CountOutputOperation() { output_operations.Publish(output_operations.Read() + 1); }

struct ScreenSize {
    int rows = 25;
    int columns = 80;
};

// The terminal's own size, or the console's 80 x 25 where it tells none.
ScreenSize SizeOf(int fd) {
    ScreenSize size;
    if (!AskTerminalSize(fd, &size.rows, &size.columns)) {
        return {};
    }
    TrackWidth(size.columns);
    return size;
}

bool AllBlanks(const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] != ' ') return false;
    }
    return true;
}

// Where an erase gives what blanks in the current attribute would: the
// terminal's own background, no underline, no reverse. A terminal may erase in
// its default background whatever the colour, so another background gets
// blanks.
bool EraseLooksLikeBlanks() {
    return !terminal.colour_sent || (BackgroundOf(terminal.colour) == 0 &&
                                     (terminal.colour & (underline_bit | reverse_bit)) == 0);
}

// Blanks written from the top left over at least min(2000, cells) cells: the
// screen as they leave it, without a scroll. True when handled.
bool EraseForBlanksFromTheTop(int fd, const unsigned char* bytes, std::size_t count) {
    if (!terminal.cursor_known || terminal.row != 0 || terminal.column != 0 || count < 2 ||
        !AllBlanks(bytes, count)) {
        return false;
    }
    const ScreenSize size = SizeOf(fd);
    const std::size_t cells =
        static_cast<std::size_t>(size.rows) * static_cast<std::size_t>(size.columns);
    if (count < (cells < 2000 ? cells : 2000)) {
        return false;
    }
    if (!EraseLooksLikeBlanks()) {
        // A screenful at most: the next blank would scroll.
        const std::size_t written = count < cells ? count : cells;
        Gather(fd, reinterpret_cast<const char*>(bytes), written);
        terminal.cursor_known = false;
        const bool row_filled = written % static_cast<std::size_t>(size.columns) == 0;
        TrackCursorAt({row_filled
                           ? size.columns - 1
                           : static_cast<int>(written % static_cast<std::size_t>(size.columns)),
                       row_filled});
        return true;
    }
    Sequence erase;
    if (count >= cells) {
        erase.Add("\x1b[J");
        GatherSequence(fd, erase);
    } else {
        const int last = static_cast<int>(count) - 1;
        terminal.place_cursor(fd, last / size.columns, last % size.columns);
        erase.Add("\x1b[1J");
        GatherSequence(fd, erase);
    }
    // The console leaves the cursor past the last blank, on the row below the
    // full ones; blanks that fill the screen leave that row at the bottom, the
    // console having scrolled to it.
    const int rows_filled = static_cast<int>(count) / size.columns;
    terminal.settle_pending = true;
    terminal.settle_fd = fd;
    terminal.settle_row = rows_filled < size.rows ? rows_filled : size.rows - 1;
    terminal.settle_column = static_cast<int>(count) % size.columns;
    TrackCursorAt({terminal.settle_column, false});
    return true;
}

}  // namespace

// Every output operation on a terminal but a colour change starts here: after
// a stop the colour in force goes out again, whole, before anything else.
void BeginTerminalOutput(int fd) {
    UseOutput(fd);
    if (ForgetAfterStop() && terminal.colour_sent && !TerminalIsDumb()) {
        terminal.send_colour_again(fd);
    }
}

unsigned long TerminalOutputCount() { return output_operations.Read(); }

int TerminalColumns(int fd) { return SizeOf(fd).columns; }

int TerminalRows(int fd) {
    int rows = 0;
    int columns = 0;
    return AskTerminalSize(fd, &rows, &columns) ? rows : 0;
}

void WriteForTerminal(int fd, const unsigned char* bytes, std::size_t count) {
    CountOutputOperation();
    BeginTerminalOutput(fd);
    Settle();
    if (terminal.blanks_from_the_top == nullptr ||
        !terminal.blanks_from_the_top(fd, bytes, count)) {
        GatherTranslated(fd, bytes, count);
        TrackText(bytes, count);
        if (count > 0) {
            terminal.cursor_known = false;
        }
    }
    SendGathered();
}

// Before a read (whose echo moves the cursor), a pause and the exit; from then
// on the program's own output may move it too. None of them is text, so what a
// text left held goes out as its glyphs first; a dumb terminal's held C2 waits
// on for the byte after it, since alone it shows nothing.
void PutCursorInPlace() {
    const bool released = !TerminalIsDumb() && ReleaseHeldText();
    const bool settling = terminal.settle_pending;
    Settle();
    if (released || settling) {
        SendGathered();
    }
    terminal.cursor_known = false;
}

// Asked for while another call is in progress, that call still has the cursor.
void SettleCursor() {
    const OutputCall call;
    if (!call.Interrupts()) {
        PutCursorInPlace();
    }
}

BOOL MoveTerminalCursor(int fd, COORD position) {
    if (!IsTerminal(fd) || TerminalIsDumb() || position.X < 0 || position.Y < 0) {
        return 0;
    }
    CountOutputOperation();
    terminal.place_cursor = PlaceCursor;
    // Reached only through this pointer (EraseForBlanksFromTheTop), so that a
    // program that never moves the cursor links none of it.
    terminal.blanks_from_the_top = EraseForBlanksFromTheTop;
    BeginTerminalOutput(fd);
    // Where the cursor already stands after an erase, nothing needs sending.
    const bool already_there = terminal.settle_pending && terminal.cursor_known &&
                               terminal.row == position.Y && terminal.column == position.X;
    terminal.settle_pending = false;
    if (!already_there) {
        PlaceCursor(fd, position.Y, position.X);
    }
    TrackCursorAt({position.X, false});
    SendGathered();
    return 1;
}

BOOL SetTerminalColour(int fd, WORD attribute) {
    if (!IsTerminal(fd) || TerminalIsDumb()) {
        return 0;
    }
    CountOutputOperation();
    // A colour that goes out whole needs nothing more after a stop.
    const bool continued = ForgetAfterStop();
    UseOutput(fd);
    const Sequence whole = WholeColour(attribute);
    if (!terminal.colour_sent || continued) {
        GatherSequence(fd, whole);
    } else {
        const Sequence change = ColourChange(terminal.colour, attribute);
        if (change.length > 0) {
            GatherSequence(fd, change.length <= whole.length ? change : whole);
        }
    }
    terminal.colour_sent = true;
    terminal.colour = attribute;
    terminal.send_colour_again = [](int out) { GatherSequence(out, WholeColour(terminal.colour)); };
    SendGathered();
    return 1;
}

WORD TerminalColourInEffect() { return terminal.colour_sent ? terminal.colour : 0x07; }

namespace {

// A cursor move or a colour change is an output call of its own: made at
// once, or, asked for while another call is in progress (a handler's, during
// the program's), held whole for that call to make when its own work is done.
template <typename Value>
BOOL MakeOrHold(HANDLE handle, Value value, BOOL (*make)(int, Value), void (*hold)(int, Value)) {
    const int fd = static_cast<int>(handle);
    const OutputCall call;
    if (call.Interrupts()) {
        hold(fd, value);
        return 1;
    }
    return make(fd, value);
}

}  // namespace
}  // namespace terminal

BOOL SetConsoleCursorPosition(HANDLE handle, COORD position) {
    return terminal::MakeOrHold(handle, position, terminal::MoveTerminalCursor,
                                terminal::HoldCursorMove);
}

BOOL SetConsoleTextAttribute(HANDLE handle, WORD attribute) {
    return terminal::MakeOrHold(handle, attribute, terminal::SetTerminalColour,
                                terminal::HoldColour);
}

}  // namespace console80::platform
