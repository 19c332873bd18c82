// Only the layout of an entry on the screen lives here: the cells its
// characters take, a tab's blanks and the blank a wide character leaves at a
// row's end. What the drawing writes lives in line_drawing.cpp.

#include "platform/editing/entry_layout.h"

#include <cstring>

#include "platform/shared/characters.h"

namespace console80::editing::drawing {
namespace {

int ColumnsOfCharacter(const unsigned char* bytes, std::size_t length, bool utf8) {
    if (!utf8 || bytes[0] < 0x80) {
        return 1;
    }
    std::uint32_t code_point = 0;
    if (DecodeUtf8(bytes, length, &code_point) == 0) {
        return 1;
    }
    const int columns = ColumnsOf(code_point);
    return columns < 1 ? 1 : columns;
}

}  // namespace

bool Same(const Cell& a, const Cell& b) {
    const auto blank = [](const Cell& cell) {
        return cell.kind == CellKind::kBlank ||
               (cell.kind == CellKind::kCharacter && cell.length == 1 && cell.bytes[0] == ' ');
    };
    if (blank(a) || blank(b)) {
        return blank(a) && blank(b);
    }
    if (a.kind != b.kind) {
        return false;
    }
    return a.kind != CellKind::kCharacter ||
           (a.length == b.length && std::memcmp(a.bytes, b.bytes, a.length) == 0);
}

Cell Cells::Next() {
    // A tab in the last column takes no cell: the next character is taken.
    while (blanks_ == 0 && !character_waits_ && covered_ == 0) {
        if (!TakeCharacter()) {
            return {};
        }
    }
    ++position_;
    if (blanks_ > 0) {
        --blanks_;
        return {CellKind::kBlank, nullptr, 0, character_, character_waits_};
    }
    if (character_waits_) {
        character_waits_ = false;
        return {CellKind::kCharacter, bytes_ + character_, character_length_, character_};
    }
    --covered_;
    return {CellKind::kCovered, nullptr, 0, character_};
}

bool Cells::TakeCharacter() {
    if (at_ >= length_) {
        return false;
    }
    const std::size_t end = NextCharacter(bytes_, length_, at_, utf8_);
    const int column = static_cast<int>(position_ % width_);
    character_ = at_;
    if (bytes_[at_] == '\t') {
        // As the terminal's own tab stops: to the next multiple of 8, or to
        // the last column where the row has none; a tab never wraps.
        const int to_stop = 8 - column % 8;
        blanks_ = column + to_stop < width_ ? to_stop : width_ - 1 - column;
    } else {
        int columns = ColumnsOfCharacter(bytes_ + at_, end - at_, utf8_);
        if (columns > width_) {
            columns = width_;
        }
        if (column + columns > width_) {
            blanks_ = width_ - column;  // the rest of the row stays blank
        }
        character_waits_ = true;
        character_length_ = end - at_;
        covered_ = columns - 1;
    }
    at_ = end;
    return true;
}

}  // namespace console80::editing::drawing
