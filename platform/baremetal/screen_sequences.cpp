// Only the line editor's drawing lives here: the bytes the portable editor
// sends a terminal, taken as a terminal takes them and turned into moves and
// writes of the VGA screen. The editor sends text and CR, LF and BS, and of
// the escape sequences only the cursor's moves (ESC [ n A, B, C, D and G) and
// the erase to the end of the row (ESC [ K); any other sequence does nothing.

#include "platform/baremetal/internal.h"

namespace console80::platform::baremetal {
namespace {

enum class Stage : unsigned char { kText, kEscape, kSequence };

struct Sequence {
    Stage stage = Stage::kText;
    unsigned number = 0;
    bool has_number = false;
};
Sequence parse;

int CountOf(const Sequence& sequence) {
    if (!sequence.has_number || sequence.number == 0) {
        return 1;
    }
    return sequence.number > screen_columns ? screen_columns : static_cast<int>(sequence.number);
}

void Perform(char final, const Sequence& sequence) {
    const int count = CountOf(sequence);
    switch (final) {
        case 'A': MoveCursorBy(-count, 0); break;
        case 'B': MoveCursorBy(count, 0); break;
        case 'C': MoveCursorBy(0, count); break;
        case 'D': MoveCursorBy(0, -count); break;
        case 'G': SetCursorColumn(count - 1); break;
        case 'X': EraseCells(count); break;
        case 'K':
            if (!sequence.has_number || sequence.number == 0) {
                EraseToEndOfRow();
            }
            break;
        default: break;
    }
}

void TakeSequenceByte(char byte) {
    if (byte >= '0' && byte <= '9') {
        if (parse.number < 10000) {
            parse.number = parse.number * 10 + static_cast<unsigned>(byte - '0');
        }
        parse.has_number = true;
    } else if (byte >= 0x40 && byte <= 0x7E) {
        Perform(byte, parse);
        parse = Sequence{};
    } else if (byte < 0x20 || byte > 0x3F) {
        parse = Sequence{};  // not a sequence after all
    }
}

}  // namespace

void DrawBytes(const char* bytes, std::size_t count) {
    std::size_t text_start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char byte = bytes[i];
        if (parse.stage == Stage::kText) {
            if (byte != '\x1b') {
                continue;
            }
            WriteBytes(bytes + text_start, i - text_start);
            parse.stage = Stage::kEscape;
        } else if (parse.stage == Stage::kEscape) {
            parse.stage = byte == '[' ? Stage::kSequence : Stage::kText;
        } else {
            TakeSequenceByte(byte);
        }
        text_start = i + 1;
    }
    WriteBytes(bytes + text_start, count - text_start);
}

}  // namespace console80::platform::baremetal
