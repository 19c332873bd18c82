// Only the column of the terminal's cursor, as the layer's own output leaves
// it, lives here: the line editor starts its entry there and lays it out from
// it. Cursor moves set it; text moves it as the terminal moves it, by the
// translation of text_translation.cpp. The row is of no concern: the editor
// moves relative to where it starts.
//
// Text is measured as it goes while each byte takes one column or is a
// control. From the first character whose columns only the width tables tell
// (UTF-8 from 0x80), the rest of the row is kept as it was written and
// measured when the line editor asks where the cursor stands: a program that
// reads no line links no width table. A row that keeps more than
// pending_room bytes so is taken as one column a character up to there.
//
// What the program writes itself, around the library, is not seen: after it
// the column is a guess. At the start, and after a stop (the shell has ended
// its own line), the cursor is taken to be in column 0.

#include <cstdint>

#include <unistd.h>

#include "platform/terminal/internal.h"

namespace console80::platform::terminal {
namespace {

constexpr std::size_t pending_room = 4096;

struct TrackedCursor {
    editing::RowPosition position;  // after what is measured
    int width = 0;                  // 0 until the terminal has told it
    // The rest of the row from its first character that needs measuring, and
    // the width of the rows when it began.
    unsigned char pending[pending_room] = {};
    std::size_t pending_length = 0;
    int pending_width = 0;
};
TrackedCursor tracked;

int Width() {
    if (tracked.width == 0) {
        tracked.width = TerminalColumns(STDOUT_FILENO);
    }
    return tracked.width;
}

using ColumnsOfCodePoint = int (*)(std::uint32_t code_point);

// Text measured from a position on rows `width` wide, a character's columns
// told by columns_of.
class Measure {
public:
    Measure(editing::RowPosition position, int width, ColumnsOfCodePoint columns_of)
        : position_(position), width_(width), columns_of_(columns_of) {}

    void Take(unsigned char byte, bool eight_bit) {
        if (byte < 0x20 || byte == 0x7F) {
            EndPartial();
            TakeControl(byte);
        } else if (byte < 0x80 || eight_bit) {
            EndPartial();
            Advance(1);
        } else {
            TakeUtf8Byte(byte);
        }
    }

    // Where the cursor stands; a character cut short counts as its glyphs.
    editing::RowPosition End() {
        EndPartial();
        return position_;
    }

private:
    void Advance(int columns) { editing::AdvanceOverCharacter(position_, columns, width_); }

    // Bytes that form no character each show as one glyph.
    void EndPartial() {
        for (std::size_t i = 0; i < partial_length_; ++i) {
            Advance(1);
        }
        partial_length_ = 0;
    }

    void TakeUtf8Byte(unsigned char byte) {
        if (partial_length_ > 0 && (byte & 0xC0) == 0x80) {
            partial_[partial_length_++] = byte;
            if (partial_length_ < partial_expected_) {
                return;
            }
            std::uint32_t code_point = 0;
            if (editing::DecodeUtf8(partial_, partial_length_, &code_point) != 0) {
                partial_length_ = 0;
                Advance(columns_of_(code_point));
            } else {
                EndPartial();
            }
            return;
        }
        EndPartial();
        partial_expected_ = editing::Utf8LengthOfLead(byte);
        if (partial_expected_ == 0) {
            Advance(1);
        } else {
            partial_[0] = byte;
            partial_length_ = 1;
        }
    }

    void TakeControl(unsigned char byte) {
        switch (byte) {
            case '\r':
            case '\n':  // the tty's output adds the CR
                position_ = {};
                break;
            case '\b':
                if (position_.column > 0) --position_.column;
                position_.wrap_pending = false;
                break;
            case '\t': {
                const int stop = (position_.column / 8 + 1) * 8;
                position_.column = stop < width_ ? stop : width_ - 1;
                position_.wrap_pending = false;
                break;
            }
            case '\a': break;
            default: Advance(1); break;  // shown as a glyph
        }
    }

    editing::RowPosition position_;
    int width_;
    ColumnsOfCodePoint columns_of_;
    unsigned char partial_[4] = {};
    std::size_t partial_length_ = 0;
    std::size_t partial_expected_ = 0;
};

int OneColumn(std::uint32_t) { return 1; }

// The pending text measured into the position.
void MeasurePending(ColumnsOfCodePoint columns_of) {
    if (tracked.pending_length == 0) {
        return;
    }
    const bool eight_bit = TerminalIsEightBit();
    Measure measure(tracked.position, tracked.pending_width, columns_of);
    for (std::size_t i = 0; i < tracked.pending_length; ++i) {
        measure.Take(tracked.pending[i], eight_bit);
    }
    tracked.position = measure.End();
    tracked.pending_length = 0;
}

// A byte that takes one column or is a control, measured at once.
void TakeMeasuredByte(unsigned char byte) {
    Measure measure(tracked.position, Width(), OneColumn);
    measure.Take(byte, true);
    tracked.position = measure.End();
}

// A row too long to keep: what is kept is taken as one column a character,
// a continuation byte none.
void TakeOverlongPending() {
    const std::size_t length = tracked.pending_length;
    tracked.pending_length = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if ((tracked.pending[i] & 0xC0) != 0x80) {
            TakeMeasuredByte(tracked.pending[i] < 0x80 ? tracked.pending[i] : 'x');
        }
    }
}

void KeepPending(unsigned char byte) {
    if (tracked.pending_length == sizeof tracked.pending) {
        TakeOverlongPending();
    }
    if (tracked.pending_length == 0) {
        tracked.pending_width = Width();
    }
    tracked.pending[tracked.pending_length++] = byte;
}

}  // namespace

editing::RowPosition TrackedCursor() {
    MeasurePending(editing::ColumnsOf);
    const int width = Width();
    editing::RowPosition position = tracked.position;
    if (position.column >= width) {
        position.column = width - 1;
    }
    return position;
}

void TrackCursorAt(editing::RowPosition position) {
    tracked.position = position;
    tracked.pending_length = 0;
}

void TrackWidth(int width) { tracked.width = width; }

void TrackText(const unsigned char* bytes, std::size_t count) {
    const bool eight_bit = TerminalIsEightBit();
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char byte = bytes[i];
        if (byte == '\r' || byte == '\n') {
            TrackCursorAt({});
        } else if (tracked.pending_length > 0 || (byte >= 0x80 && !eight_bit)) {
            KeepPending(byte);
        } else {
            TakeMeasuredByte(byte);
        }
    }
}

}  // namespace console80::platform::terminal
