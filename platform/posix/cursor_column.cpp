// Only the column of the terminal's cursor, as the layer's own output leaves
// it, lives here: the line editor starts its entry there and lays it out from
// it. Cursor moves set it; text moves it as the terminal moves it, by the
// translation of text_translation.cpp. The row is of no concern: the editor
// moves relative to where it starts.
//
// What the program writes itself, around the library, is not seen: after it
// the column is a guess. At the start, and after a stop (the shell has ended
// its own line), the cursor is taken to be in column 0.

#include "platform/posix/internal.h"

namespace console80::platform::posix {
namespace {

struct TrackedCursor {
    editing::RowPosition position;
    int width = 0;  // 0 until the terminal has told it
    // A UTF-8 character cut by the end of a text.
    unsigned char partial[4] = {};
    std::size_t partial_length = 0;
    std::size_t partial_expected = 0;
};
TrackedCursor tracked;

int Width() {
    if (tracked.width == 0) {
        tracked.width = TerminalColumns(STDOUT_FILENO);
    }
    return tracked.width;
}

void AdvanceColumns(int columns) { editing::AdvanceOverCharacter(tracked.position, columns, Width()); }

// Bytes that form no character each show as one glyph.
void EndPartial() {
    for (std::size_t i = 0; i < tracked.partial_length; ++i) {
        AdvanceColumns(1);
    }
    tracked.partial_length = 0;
}

void TrackUtf8Byte(unsigned char byte) {
    if (tracked.partial_length > 0 && (byte & 0xC0) == 0x80) {
        tracked.partial[tracked.partial_length++] = byte;
        if (tracked.partial_length < tracked.partial_expected) {
            return;
        }
        std::uint32_t code_point = 0;
        if (editing::DecodeUtf8(tracked.partial, tracked.partial_length, &code_point) != 0) {
            tracked.partial_length = 0;
            AdvanceColumns(editing::ColumnsOf(code_point));
        } else {
            EndPartial();
        }
        return;
    }
    EndPartial();
    tracked.partial_expected = editing::Utf8LengthOfLead(byte);
    if (tracked.partial_expected == 0) {
        AdvanceColumns(1);
    } else {
        tracked.partial[0] = byte;
        tracked.partial_length = 1;
    }
}

void TrackControl(unsigned char byte) {
    editing::RowPosition& position = tracked.position;
    switch (byte) {
        case '\r':
        case '\n':  // the tty's output adds the CR
            position = {};
            break;
        case '\b':
            if (position.column > 0) --position.column;
            position.wrap_pending = false;
            break;
        case '\t': {
            const int stop = (position.column / 8 + 1) * 8;
            position.column = stop < Width() ? stop : Width() - 1;
            position.wrap_pending = false;
            break;
        }
        case '\a': break;
        default: AdvanceColumns(1); break;  // shown as a glyph
    }
}

}  // namespace

editing::RowPosition TrackedCursor() {
    const int width = Width();
    editing::RowPosition position = tracked.position;
    if (position.column >= width) {
        position.column = width - 1;
    }
    return position;
}

void TrackCursorAt(editing::RowPosition position) {
    tracked.position = position;
    tracked.partial_length = 0;
}

void TrackWidth(int width) { tracked.width = width; }

void TrackText(const unsigned char* bytes, std::size_t count) {
    const bool eight_bit = TerminalIsEightBit();
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char byte = bytes[i];
        if (byte < 0x20 || byte == 0x7F) {
            EndPartial();
            TrackControl(byte);
        } else if (byte < 0x80 || eight_bit) {
            EndPartial();
            AdvanceColumns(1);
        } else {
            TrackUtf8Byte(byte);
        }
    }
}

}  // namespace console80::platform::posix
