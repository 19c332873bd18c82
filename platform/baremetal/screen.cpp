// Only the screen lives here: VGA text memory at 0xB8000, 80 x 25 cells of a
// character byte and an attribute byte, written as a terminal writes, with the
// hardware cursor (the CRTC's cursor registers) kept where the writing stands.
// Every byte is shown as its glyph of the adapter's character set (code page
// 437) but for CR, LF (which also returns, as a console's does), BS, TAB and
// BEL. A character in the last column leaves the cursor on it with a wrap
// pending, as a terminal does; the next character starts the next row, and an
// LF on the bottom row scrolls the screen up, the new row blank in the current
// attribute.

#include <cstdint>

#include "platform/baremetal/internal.h"

namespace console80::platform::baremetal {
namespace {

volatile std::uint16_t* const cells = reinterpret_cast<volatile std::uint16_t*>(0xB8000);

constexpr std::uint16_t crtc_index = 0x3D4;
constexpr std::uint16_t crtc_data = 0x3D5;
constexpr std::uint8_t crtc_cursor_start = 0x0A;
constexpr std::uint8_t crtc_cursor_high = 0x0E;
constexpr std::uint8_t crtc_cursor_low = 0x0F;
constexpr std::uint16_t attribute_port = 0x3C0;
constexpr std::uint16_t attribute_read = 0x3C1;
constexpr std::uint16_t input_status = 0x3DA;

struct Writing {
    int row = 0;
    int column = 0;
    bool wrap_pending = false;
    std::uint8_t attribute = 0x07;
};
Writing at;

std::uint16_t Blank() { return static_cast<std::uint16_t>(' ' | at.attribute << 8); }

void ShowCursor() {
    const auto offset = static_cast<std::uint16_t>(at.row * screen_columns + at.column);
    OutByte(crtc_index, crtc_cursor_high);
    OutByte(crtc_data, static_cast<std::uint8_t>(offset >> 8));
    OutByte(crtc_index, crtc_cursor_low);
    OutByte(crtc_data, static_cast<std::uint8_t>(offset & 0xFFu));
}

// Bit 7 of an attribute is the background's intensity, as in a console,
// rather than blinking, the adapter's default.
void TurnBlinkingOff() {
    (void)InByte(input_status);     // the attribute port now takes an index
    OutByte(attribute_port, 0x30);  // the mode register, the display kept on
    const std::uint8_t mode = InByte(attribute_read);
    OutByte(attribute_port, static_cast<std::uint8_t>(mode & ~0x08u));
}

void ShowCursorShape() {
    OutByte(crtc_index, crtc_cursor_start);
    const std::uint8_t start = InByte(crtc_data);
    OutByte(crtc_data, static_cast<std::uint8_t>(start & ~0x20u));  // not hidden
}

void ScrollUp() {
    for (int i = 0; i < (screen_rows - 1) * screen_columns; ++i) {
        cells[i] = cells[i + screen_columns];
    }
    for (int i = (screen_rows - 1) * screen_columns; i < screen_rows * screen_columns; ++i) {
        cells[i] = Blank();
    }
}

void LineFeed() {
    at.column = 0;
    at.wrap_pending = false;
    if (at.row == screen_rows - 1) {
        ScrollUp();
    } else {
        ++at.row;
    }
}

void PutGlyph(std::uint8_t byte) {
    if (at.wrap_pending) {
        LineFeed();
    }
    cells[at.row * screen_columns + at.column] =
        static_cast<std::uint16_t>(byte | at.attribute << 8);
    if (at.column == screen_columns - 1) {
        at.wrap_pending = true;
    } else {
        ++at.column;
    }
}

// A move that leaves the cursor where it stood keeps a wrap pending.
void MoveTo(int row, int column) {
    if (row != at.row || column != at.column) {
        at.row = row;
        at.column = column;
        at.wrap_pending = false;
    }
}

int Clamped(int value, int limit) { return value < 0 ? 0 : value >= limit ? limit - 1 : value; }

void PutByte(std::uint8_t byte) {
    switch (byte) {
        case '\r': MoveTo(at.row, 0); break;
        case '\n': LineFeed(); break;
        case '\b': MoveTo(at.row, at.column > 0 ? at.column - 1 : 0); break;
        case '\t': MoveTo(at.row, Clamped((at.column / 8 + 1) * 8, screen_columns)); break;
        case '\a': break;
        default: PutGlyph(byte); break;
    }
}

}  // namespace

void ClearForStart() {
    TurnBlinkingOff();
    ShowCursorShape();
    at = Writing{};
    for (int i = 0; i < screen_rows * screen_columns; ++i) {
        cells[i] = Blank();
    }
    ShowCursor();
}

void WriteBytes(const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        PutByte(static_cast<std::uint8_t>(bytes[i]));
    }
    ShowCursor();
}

void PlaceCursor(int row, int column) {
    MoveTo(Clamped(row, screen_rows), Clamped(column, screen_columns));
    ShowCursor();
}

void MoveCursorBy(int rows, int columns) { PlaceCursor(at.row + rows, at.column + columns); }

void SetCursorColumn(int column) { PlaceCursor(at.row, column); }

void EraseToEndOfRow() {
    for (int column = at.column; column < screen_columns; ++column) {
        cells[at.row * screen_columns + column] = Blank();
    }
}

void EraseCells(int count) {
    const int end = at.column + count < screen_columns ? at.column + count : screen_columns;
    for (int column = at.column; column < end; ++column) {
        cells[at.row * screen_columns + column] = Blank();
    }
}

void SetAttribute(std::uint8_t attribute) { at.attribute = attribute; }

CursorPlace Cursor() { return CursorPlace{at.row, at.column, at.wrap_pending}; }

}  // namespace console80::platform::baremetal
