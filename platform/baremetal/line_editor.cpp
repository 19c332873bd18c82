// Only the bare machine's side of line editing lives here: the portable
// editor of platform/editing/ reads the keyboard's bytes and draws into VGA
// memory through the screen's terminal, with no terminal in between. The
// screen is 80 columns wide, its character set 8-bit (code page 437), and an
// LF written returns to column 0. Before it waits for a key, the entry is
// drawn as it stands.

#include "platform/baremetal/input.h"
#include "platform/editing/line_editing.h"

namespace console80::platform::baremetal {
namespace {

int NextEditedByte(HANDLE input, int wait_ms) {
    if (!HasKeyBytes()) {
        editing::Draw();
    }
    return NextKeyByte(input, wait_ms);
}

editing::Settings ScreenSettings() {
    editing::Settings settings;
    settings.utf8 = false;
    settings.newline_returns = true;
    return settings;
}

}  // namespace

bool TakeEditedLine(HANDLE input) {
    const editing::Settings settings = ScreenSettings();
    const CursorPlace cursor = Cursor();
    editing::Begin(settings, cursor.wrap_pending ? screen_columns : cursor.column, screen_columns,
                   DrawBytes);
    editing::ByteSource source{input, NextEditedByte};
    const editing::Outcome outcome = editing::EditEntry(source);
    if (source.held >= 0) {
        PutBackKeyByte(source.held);
    }
    if (outcome != editing::Outcome::kDone) {
        editing::Draw();
        return false;
    }
    editing::DrawLineBreak();
    editing::PresentEntry();
    return true;
}

}  // namespace console80::platform::baremetal
