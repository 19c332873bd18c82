// The key decoding of the line editor: every form of every key that the
// terminals we meet send (xterm, VTE, rxvt, the Linux console, screen, tmux),
// each read whole, so that the key after it is a key of its own; and which of
// the terminal's editing characters count.
#include <gtest/gtest.h>

#include <string>

#include "platform/shared/key_decoding.h"
#include "tests/unit/editing_keys.h"

namespace {

using console80::editing::Edit;
using console80::editing::KeyPress;
using console80::editing::ReadKeyPress;
using console80::editing::Settings;
using editing_keys::kPause;

// Feeds scripted terminal bytes to ReadKeyPress and compares the edit it decodes with the one each
// table row expects. editing_keys::Type loads the bytes into a single static script and returns a
// source that reads from it, so a row must be finished before the next one calls Type. The tests
// of sequences put an "x" after the form and read a second key: a form read too short leaves its
// tail as that key, and one read too far swallows the x. AllRead then confirms that neither the
// script nor the source's one held byte has anything left.
struct Form {
    const char* what;
    std::string bytes;
    Edit edit;
};

// Gives edits as words, so that a failure reads "word left" and not a number. The tests compare
// these words instead of the enumerators, so each must be unique: two edits with the same name
// would pass for each other. There is no default label, which lets a compiler that warns about
// unhandled enumerators point here when Edit grows.
const char* NameOf(Edit edit) {
    switch (edit) {
        case Edit::kNone: return "nothing";
        case Edit::kEnded: return "ended";
        case Edit::kInsert: return "insert";
        case Edit::kEnter: return "Enter";
        case Edit::kLeft: return "left";
        case Edit::kRight: return "right";
        case Edit::kWordLeft: return "word left";
        case Edit::kWordRight: return "word right";
        case Edit::kHome: return "home";
        case Edit::kEnd: return "end";
        case Edit::kBackspace: return "backspace";
        case Edit::kDelete: return "delete";
        case Edit::kDeleteOrEnd: return "delete or end";
        case Edit::kToggleOverwrite: return "toggle overwrite";
        case Edit::kClear: return "clear";
        case Edit::kHistoryBack: return "history back";
        case Edit::kHistoryForward: return "history forward";
        case Edit::kKillToEnd: return "kill to end";
        case Edit::kKillToStart: return "kill to start";
        case Edit::kKillWordBefore: return "kill word before";
        case Edit::kCopyCharacter: return "copy a character";
        case Edit::kCopyUpTo: return "copy up to";
        case Edit::kCopyRest: return "copy the rest";
        case Edit::kDeleteUpTo: return "delete up to";
        case Edit::kHistoryMatch: return "history match";
        case Edit::kHistoryOldest: return "history oldest";
        case Edit::kHistoryNewest: return "history newest";
        case Edit::kHistoryList: return "history list";
        case Edit::kHistoryNumber: return "history by number";
    }
    // Reached by a value that has no case above. All such values share this text, so a comparison
    // by name can't tell them apart.
    return "?";
}

// Each form followed at once by "x": the form is one key, and x the next.
TEST(KeyDecodingTest, EveryFormOfEveryKeyIsOneKey) {
    // In the xterm forms the number after the semicolon is 1 plus a bit mask: Shift 1, Alt 2, Ctrl
    // 4, Meta 8. So "1;6D" has 5, Ctrl and Shift, and moves by words, while "1;17D" has 16, beyond
    // these bits, and does nothing. rxvt puts the modifier in the last byte instead: '$' for
    // Shift, '^' for Ctrl, '@' for both. Alt+B and Alt+F are split into two literals because a hex
    // escape takes in every hex digit after it: "\x1bb" would be one character, not Esc and b.
    const Form forms[] = {
        // The cursor keys: normal and application mode (every terminal).
        {"Up", "\x1b[A", Edit::kHistoryBack},
        {"Up, application mode", "\x1bOA", Edit::kHistoryBack},
        {"Down", "\x1b[B", Edit::kHistoryForward},
        {"Down, application mode", "\x1bOB", Edit::kHistoryForward},
        {"Right", "\x1b[C", Edit::kRight},
        {"Right, application mode", "\x1bOC", Edit::kRight},
        {"Left", "\x1b[D", Edit::kLeft},
        {"Left, application mode", "\x1bOD", Edit::kLeft},
        // Shift with an arrow moves as the arrow.
        {"Shift+Left, xterm", "\x1b[1;2D", Edit::kLeft},
        {"Shift+Left, rxvt", "\x1b[d", Edit::kLeft},
        {"Shift+Right, rxvt", "\x1b[c", Edit::kRight},
        {"Shift+Up, rxvt", "\x1b[a", Edit::kHistoryBack},
        {"Shift+Down, rxvt", "\x1b[b", Edit::kHistoryForward},
        // Ctrl, Alt, Meta and their combinations with an arrow: by words.
        {"Ctrl+Left, xterm", "\x1b[1;5D", Edit::kWordLeft},
        {"Ctrl+Right, xterm", "\x1b[1;5C", Edit::kWordRight},
        {"Ctrl+Left, rxvt", "\x1bOd", Edit::kWordLeft},
        {"Ctrl+Right, rxvt", "\x1bOc", Edit::kWordRight},
        {"Ctrl+Left, old xterm", "\x1b[5D", Edit::kWordLeft},
        {"Ctrl+Left, old xterm in application mode", "\x1bO5D", Edit::kWordLeft},
        {"Ctrl+Right, SS3 with both numbers", "\x1bO1;5C", Edit::kWordRight},
        {"Ctrl+Shift+Left", "\x1b[1;6D", Edit::kWordLeft},
        {"Ctrl+Shift+Right", "\x1b[1;6C", Edit::kWordRight},
        {"Alt+Left, xterm", "\x1b[1;3D", Edit::kWordLeft},
        {"Alt+Right, xterm", "\x1b[1;3C", Edit::kWordRight},
        {"Alt+Shift+Left", "\x1b[1;4D", Edit::kWordLeft},
        {"Ctrl+Alt+Right", "\x1b[1;7C", Edit::kWordRight},
        {"Meta+Left", "\x1b[1;9D", Edit::kWordLeft},
        {"Alt+Left, rxvt", "\x1b\x1b[D", Edit::kWordLeft},
        {"Alt+Right, rxvt in application mode", "\x1b\x1bOC", Edit::kWordRight},
        {"Alt+Up, rxvt", "\x1b\x1b[A", Edit::kHistoryBack},
        {"Alt+B",
         "\x1b"
         "b",
         Edit::kWordLeft},
        {"Alt+F",
         "\x1b"
         "f",
         Edit::kWordRight},
        // Home and End.
        {"Home, xterm and VTE", "\x1b[H", Edit::kHome},
        {"Home, application mode", "\x1bOH", Edit::kHome},
        {"Home, Linux console, screen, tmux", "\x1b[1~", Edit::kHome},
        {"Home, rxvt", "\x1b[7~", Edit::kHome},
        {"End, xterm and VTE", "\x1b[F", Edit::kEnd},
        {"End, application mode", "\x1bOF", Edit::kEnd},
        {"End, Linux console, screen, tmux", "\x1b[4~", Edit::kEnd},
        {"End, rxvt", "\x1b[8~", Edit::kEnd},
        {"Shift+Home, xterm", "\x1b[1;2H", Edit::kHome},
        {"Shift+Home, rxvt", "\x1b[7$", Edit::kHome},
        {"Shift+End, rxvt", "\x1b[8$", Edit::kEnd},
        {"Alt+Home", "\x1b[1;3H", Edit::kHome},
        // Ctrl+Home and Ctrl+End delete to the start and to the end.
        {"Ctrl+Home, xterm, VTE, tmux", "\x1b[1;5H", Edit::kKillToStart},
        {"Ctrl+Home, rxvt", "\x1b[7^", Edit::kKillToStart},
        {"Ctrl+Home, as ESC [ 1 ; 5 ~", "\x1b[1;5~", Edit::kKillToStart},
        {"Ctrl+Home, as ESC [ 7 ; 5 ~", "\x1b[7;5~", Edit::kKillToStart},
        {"Ctrl+Home, old xterm in application mode", "\x1bO5H", Edit::kKillToStart},
        {"Ctrl+Shift+Home, xterm", "\x1b[1;6H", Edit::kKillToStart},
        {"Ctrl+Shift+Home, rxvt", "\x1b[7@", Edit::kKillToStart},
        {"Ctrl+End, xterm, VTE, tmux", "\x1b[1;5F", Edit::kKillToEnd},
        {"Ctrl+End, rxvt", "\x1b[8^", Edit::kKillToEnd},
        {"Ctrl+End, as ESC [ 4 ; 5 ~", "\x1b[4;5~", Edit::kKillToEnd},
        {"Ctrl+End, as ESC [ 8 ; 5 ~", "\x1b[8;5~", Edit::kKillToEnd},
        {"Ctrl+End, old xterm in application mode", "\x1bO5F", Edit::kKillToEnd},
        {"Ctrl+Shift+End, rxvt", "\x1b[8@", Edit::kKillToEnd},
        // Insert and Delete, with any modifier.
        {"Insert", "\x1b[2~", Edit::kToggleOverwrite},
        {"Shift+Insert, rxvt", "\x1b[2$", Edit::kToggleOverwrite},
        {"Delete", "\x1b[3~", Edit::kDelete},
        {"Ctrl+Delete, xterm", "\x1b[3;5~", Edit::kDelete},
        {"Ctrl+Delete, rxvt", "\x1b[3^", Edit::kDelete},
        {"Shift+Delete, rxvt", "\x1b[3$", Edit::kDelete},
        // Page Up and Page Down: the oldest and the newest entry.
        {"Page Up", "\x1b[5~", Edit::kHistoryOldest},
        {"Page Down", "\x1b[6~", Edit::kHistoryNewest},
        {"Ctrl+Page Up, xterm", "\x1b[5;5~", Edit::kNone},
        {"Ctrl+Page Up, rxvt", "\x1b[5^", Edit::kNone},
        {"Shift+Page Down, rxvt", "\x1b[6$", Edit::kNone},
        // The console's function keys.
        {"F1, xterm, VTE, screen, tmux", "\x1bOP", Edit::kCopyCharacter},
        {"F1, rxvt and xterm's VT220 keys", "\x1b[11~", Edit::kCopyCharacter},
        {"F1, Linux console", "\x1b[[A", Edit::kCopyCharacter},
        {"F2, xterm, VTE, screen, tmux", "\x1bOQ", Edit::kCopyUpTo},
        {"F2, rxvt", "\x1b[12~", Edit::kCopyUpTo},
        {"F2, Linux console", "\x1b[[B", Edit::kCopyUpTo},
        {"F3, xterm, VTE, screen, tmux", "\x1bOR", Edit::kCopyRest},
        {"F3, rxvt", "\x1b[13~", Edit::kCopyRest},
        {"F3, Linux console", "\x1b[[C", Edit::kCopyRest},
        {"F4, xterm, VTE, screen, tmux", "\x1bOS", Edit::kDeleteUpTo},
        {"F4, rxvt", "\x1b[14~", Edit::kDeleteUpTo},
        {"F4, Linux console", "\x1b[[D", Edit::kDeleteUpTo},
        {"F5", "\x1b[15~", Edit::kHistoryBack},
        {"F5, Linux console", "\x1b[[E", Edit::kHistoryBack},
        {"F8", "\x1b[19~", Edit::kHistoryMatch},
        {"F7", "\x1b[18~", Edit::kHistoryList},
        {"F9", "\x1b[20~", Edit::kHistoryNumber},
        // Function keys with a modifier, and the others, do nothing.
        {"Ctrl+F1, xterm", "\x1b[1;5P", Edit::kNone},
        {"Shift+F1, xterm", "\x1b[1;2P", Edit::kNone},
        {"Shift+F1, old VTE and Konsole", "\x1bO2P", Edit::kNone},
        {"Ctrl+F1, old VTE", "\x1bO1;5P", Edit::kNone},
        {"Ctrl+F1, rxvt", "\x1b[11^", Edit::kNone},
        {"Shift+F2, rxvt", "\x1b[12$", Edit::kNone},
        {"Ctrl+F5, xterm", "\x1b[15;5~", Edit::kNone},
        {"Shift+F8, xterm", "\x1b[19;2~", Edit::kNone},
        {"Alt+F1, rxvt", "\x1b\x1bOP", Edit::kNone},
        {"Alt+F1, Linux console", "\x1b\x1b[[A", Edit::kNone},
        {"F6", "\x1b[17~", Edit::kNone},
        {"F10", "\x1b[21~", Edit::kNone},
        {"F11", "\x1b[23~", Edit::kNone},
        {"F12", "\x1b[24~", Edit::kNone},
        {"Shift+F1, Linux console (F13)", "\x1b[25~", Edit::kNone},
        {"an unknown letter after ESC [ [", "\x1b[[Z", Edit::kNone},
        {"Shift+Tab", "\x1b[Z", Edit::kNone},
        {"keypad 5, xterm", "\x1b[E", Edit::kNone},
        {"keypad 5, Linux console", "\x1b[G", Edit::kNone},
        {"keypad 5, application mode", "\x1bOE", Edit::kNone},
        {"focus in", "\x1b[I", Edit::kNone},
        {"focus out", "\x1b[O", Edit::kNone},
        {"the start of a bracketed paste", "\x1b[200~", Edit::kNone},
        {"the end of a bracketed paste", "\x1b[201~", Edit::kNone},
        {"xterm's other keys, Ctrl+Enter", "\x1b[27;5;13~", Edit::kNone},
        {"a key in the CSI u form", "\x1b[13;5u", Edit::kNone},
        {"a mouse report, old form", "\x1b[M !!", Edit::kNone},
        {"a mouse report, old form, bytes that look like a sequence", "\x1b[M[[A", Edit::kNone},
        {"a mouse report, SGR form, pressed", "\x1b[<0;12;5M", Edit::kNone},
        {"a mouse report, SGR form, released", "\x1b[<0;12;5m", Edit::kNone},
        {"a mouse report, urxvt form", "\x1b[32;12;5M", Edit::kNone},
        {"a cursor position report", "\x1b[12;40R", Edit::kNone},
        {"a cursor position report with a small column", "\x1b[12;5R", Edit::kNone},
        {"a cursor position report on row 1", "\x1b[1;40R", Edit::kNone},
        {"a cursor position report in the top left corner", "\x1b[1;1R", Edit::kNone},
        {"a modifier past xterm's", "\x1b[1;17D", Edit::kNone},
        {"a mode report", "\x1b[?1;2$y", Edit::kNone},
        {"Alt with a letter", "\x1bx", Edit::kNone},
        {"Esc twice", "\x1b\x1b", Edit::kClear},
    };
    // Some rows pin down forms that share a beginning or an end. A cursor position report ends in
    // R as F3 does, yet "1;1R" must not copy anything. The old mouse report is ESC [ M and exactly
    // three more bytes, even where those are "[[A", which would otherwise look like the tail of a
    // key.
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        // The x follows without a pause, so the decoder has to find the end of a form from its
        // bytes and can't rely on a wait running out.
        auto source = editing_keys::Type(form.bytes + "x");
        // Both reads must use the same source, since it can hold a byte that was read ahead. After
        // Esc twice the decoder needs the next byte to tell "\x1b\x1b[D", Alt+Left, from a plain
        // double Esc; here that byte is the x, and it has to come back as the second key.
        const KeyPress first = ReadKeyPress(source, Settings{});
        const KeyPress second = ReadKeyPress(source, Settings{});
        EXPECT_STREQ(NameOf(first.edit), NameOf(form.edit));
        EXPECT_EQ(second.edit, Edit::kInsert);
        // The string is built from the length the key reports, so a stray byte kept along with the
        // x would show up as well.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.bytes), second.length), "x");
        // For Left, "\x1b[D" and the x make four bytes, and the two reads must use up all four.
        EXPECT_TRUE(editing_keys::AllRead(source));
    }
}

// A pause within a sequence breaks it off: what came before is one key that
// does nothing, what comes after is typed.
TEST(KeyDecodingTest, APauseBreaksASequenceOff) {
    // The pause becomes a -1 in the script. NextTypedByte reports it as a wait that ran out if the
    // caller gave a limit, and skips it if the caller waits without one. For "\x1b[1" the script
    // is Esc, '[', '1', -1, 'x': the fourth read ends the sequence as a key that does nothing. Esc
    // with nothing after it is the Esc key itself and clears. The std::string around each literal
    // is needed, because a literal plus a char would be pointer arithmetic.
    const Form forms[] = {
        {"ESC [ 1, then a pause", std::string("\x1b[1") + kPause, Edit::kNone},
        {"ESC [ [, then a pause", std::string("\x1b[[") + kPause, Edit::kNone},
        {"ESC O, then a pause", std::string("\x1bO") + kPause, Edit::kNone},
        {"ESC [ 7 (rxvt's Home without its end), then a pause", std::string("\x1b[7") + kPause,
         Edit::kNone},
        {"Esc alone", std::string("\x1b") + kPause, Edit::kClear},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        auto source = editing_keys::Type(form.bytes + "x");
        // A decoder that waited without limit inside a sequence would skip the pause here and take
        // the x as the sequence's next byte, and the read below would then find no key to insert.
        EXPECT_STREQ(NameOf(ReadKeyPress(source, Settings{}).edit), NameOf(form.edit));
        const KeyPress next = ReadKeyPress(source, Settings{});
        EXPECT_EQ(next.edit, Edit::kInsert);
        EXPECT_EQ(next.bytes[0], 'x');
        // This also shows that the pause was consumed and not left in the script.
        EXPECT_TRUE(editing_keys::AllRead(source));
    }
}

// The terminal's editing characters count where they are control characters;
// a printable one is a character, as any other.
TEST(KeyDecodingTest, TheTerminalsEditingCharactersCountWhereTheyAreControls) {
    // One byte and the settings it is decoded under; the same byte can mean different edits in
    // different rows.
    struct Case {
        const char* what;
        Settings settings;
        std::string byte;
        Edit edit;
    };
    // Sets the four editing characters and leaves any other setting at its default. All four
    // parameters have the same type, so the compiler won't notice a swapped pair: the order is
    // erase, kill, word erase, end of file. A 0 means that the character is disabled.
    const auto with = [](unsigned char erase, unsigned char kill, unsigned char word_erase,
                         unsigned char eof) {
        Settings settings;
        settings.erase = erase;
        settings.kill = kill;
        settings.word_erase = word_erase;
        settings.end_of_file = eof;
        return settings;
    };
    // A control character is its letter's code less 0x40, so ^H is 0x08 and ^K is 0x0b. The
    // settings come before the fixed keys: with erase at 0x0b, that byte is Backspace and no
    // longer deletes to the end. They add to the fixed keys rather than replace them, as DEL stays
    // Backspace with erase at ^H or disabled. A printable setting is passed over, or '#' could not
    // be typed into an entry.
    const Case cases[] = {
        {"erase ^H", with(0x08, 0x15, 0x17, 0x04), "\x08", Edit::kBackspace},
        {"erase ^H leaves DEL Backspace", with(0x08, 0x15, 0x17, 0x04), "\x7f", Edit::kBackspace},
        {"kill ^X", with(0x7f, 0x18, 0x17, 0x04), "\x18", Edit::kKillToStart},
        {"werase ^T", with(0x7f, 0x15, 0x14, 0x04), "\x14", Edit::kKillWordBefore},
        {"eof ^Y", with(0x7f, 0x15, 0x17, 0x19), "\x19", Edit::kDeleteOrEnd},
        {"erase ^K takes Ctrl+K's place", with(0x0b, 0x15, 0x17, 0x04), "\x0b", Edit::kBackspace},
        {"erase #, printable: a character", with('#', 0x15, 0x17, 0x04), "#", Edit::kInsert},
        {"kill @, printable: a character", with(0x7f, '@', 0x17, 0x04), "@", Edit::kInsert},
        {"erase disabled: DEL is still Backspace", with(0, 0x15, 0x17, 0x04), "\x7f",
         Edit::kBackspace},
        {"kill disabled: Ctrl+U is still the console's", with(0x7f, 0, 0x17, 0x04), "\x15",
         Edit::kKillToStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = editing_keys::Type(c.byte);
        // The settings go in with each call and are not stored in the source, so a row needs
        // nothing set up beyond its own byte.
        EXPECT_STREQ(NameOf(ReadKeyPress(source, c.settings).edit), NameOf(c.edit));
    }
}

}  // namespace
