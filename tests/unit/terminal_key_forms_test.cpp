// The keys of the line editor in the forms that each terminal was measured to
// send (tests/terminals/fixtures/keys/: xterm, VTE, kitty, konsole, alacritty,
// rxvt-unicode, st, mlterm, zutty, tmux and screen under xterm, and the Linux
// console from its keymap), in the default mode and the keypad's application
// mode: each form is one key, read whole, and does what the key does on the
// console, so that no form of one key is taken for another.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/shared/key_decoding.h"
#include "tests/unit/editing_keys.h"

namespace {

using console80::editing::Edit;
using console80::editing::KeyPress;
using console80::editing::ReadKeyPress;
using console80::editing::Settings;

// KEY<TAB>BYTES lines under "[MODE]" headings, BYTES as a C string's body
// with three-digit octal escapes, "-" for a key that sends nothing.
using Forms = std::map<std::string, std::string>;

std::string Unescaped(const std::string& written) {
    if (written == "-") return "";
    std::string bytes;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] == '\\') {
            bytes += static_cast<char>(std::stoi(written.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            bytes += written[i];
        }
    }
    return bytes;
}

std::map<std::string, Forms> ReadTable(const std::string& terminal) {
    std::ifstream table(std::string(CONSOLE80_KEY_FORMS_DIR) + "/" + terminal + ".txt");
    std::map<std::string, Forms> modes;
    std::string mode;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            mode = line.substr(1, line.size() - 2);
            continue;
        }
        const std::size_t tab = line.find('\t');
        modes[mode][line.substr(0, tab)] = Unescaped(line.substr(tab + 1));
    }
    return modes;
}

// A key's modifiers and its name: "Ctrl+Shift+Left" is "Ctrl+Shift+", "Left".
std::pair<std::string, std::string> Split(const std::string& label) {
    if (label.rfind("KP ", 0) == 0) return {"", label};
    const std::size_t plus = label.rfind('+');
    return plus == std::string::npos ? std::pair<std::string, std::string>{"", label}
                                     : std::pair{label.substr(0, plus + 1), label.substr(plus + 1)};
}

// What the key does on the console (docs/line-editing.md).
Edit EditOf(const std::string& label) {
    const auto [modifiers, key] = Split(label);
    const bool plain = modifiers.empty();
    const bool control = modifiers.find("Ctrl+") != std::string::npos;
    const bool word = control || modifiers.find("Alt+") != std::string::npos;
    const std::map<std::string, Edit> keypad = {{"KP Up", Edit::kHistoryBack},
                                                {"KP Down", Edit::kHistoryForward},
                                                {"KP Left", Edit::kLeft},
                                                {"KP Right", Edit::kRight},
                                                {"KP Home", Edit::kHome},
                                                {"KP End", Edit::kEnd},
                                                {"KP Insert", Edit::kToggleOverwrite},
                                                {"KP Delete", Edit::kDelete},
                                                {"KP PgUp", Edit::kHistoryOldest},
                                                {"KP PgDn", Edit::kHistoryNewest},
                                                {"KP Begin", Edit::kNone},
                                                {"KP Enter", Edit::kEnter}};
    if (keypad.count(label) != 0) return keypad.at(label);
    if (key == "Up") return Edit::kHistoryBack;
    if (key == "Down") return Edit::kHistoryForward;
    if (key == "Left") return word ? Edit::kWordLeft : Edit::kLeft;
    if (key == "Right") return word ? Edit::kWordRight : Edit::kRight;
    if (key == "Home") return control ? Edit::kKillToStart : Edit::kHome;
    if (key == "End") return control ? Edit::kKillToEnd : Edit::kEnd;
    if (key == "Insert") return Edit::kToggleOverwrite;
    if (key == "Delete") return Edit::kDelete;
    if (key == "Backspace") return modifiers == "Alt+" ? Edit::kNone : Edit::kBackspace;
    if (key == "Esc") return Edit::kClear;
    if (label == "Enter") return Edit::kEnter;
    if (label == "Tab") return Edit::kInsert;
    if (label == "Shift+Tab") return Edit::kNone;
    const std::map<std::string, Edit> plain_keys = {
        {"PgUp", Edit::kHistoryOldest}, {"PgDn", Edit::kHistoryNewest},
        {"F1", Edit::kCopyCharacter},   {"F2", Edit::kCopyUpTo},
        {"F3", Edit::kCopyRest},        {"F4", Edit::kDeleteUpTo},
        {"F5", Edit::kHistoryBack},     {"F7", Edit::kHistoryList},
        {"F8", Edit::kHistoryMatch},    {"F9", Edit::kHistoryNumber}};
    if (key.size() > 1 && (key[0] == 'F' || key[0] == 'P')) {
        return plain && plain_keys.count(key) != 0 ? plain_keys.at(key) : Edit::kNone;
    }
    const std::map<std::string, Edit> letters = {
        {"Ctrl+A", Edit::kHome},           {"Ctrl+B", Edit::kLeft},
        {"Ctrl+D", Edit::kDeleteOrEnd},    {"Ctrl+E", Edit::kEnd},
        {"Ctrl+F", Edit::kRight},          {"Ctrl+H", Edit::kBackspace},
        {"Ctrl+K", Edit::kKillToEnd},      {"Ctrl+U", Edit::kKillToStart},
        {"Ctrl+W", Edit::kKillWordBefore}, {"Alt+B", Edit::kWordLeft},
        {"Alt+F", Edit::kWordRight}};
    return letters.count(label) != 0 ? letters.at(label) : Edit::kNone;
}

// A printable character alone: a key that the terminal sends as a character
// (xterm's, mlterm's, tmux's and screen's Alt with a letter, 8 bits set, in
// UTF-8; zutty's keypad digits) is typed as one. Alt with Esc, so sent, is
// an 8-bit control (U+009B), which is dropped.
bool OneCharacter(const std::string& bytes) {
    if (bytes.size() == 1) return bytes[0] >= 0x20 && bytes[0] < 0x7F;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const auto next = static_cast<unsigned char>(bytes.size() > 1 ? bytes[1] : 0);
    return bytes.size() == 2 && (lead == 0xC3 || (lead == 0xC2 && next >= 0xA0));
}

// The UTF-8 form of an 8-bit control (xterm's Alt with Esc, U+009B): dropped.
bool EightBitControl(const std::string& bytes) {
    return bytes.size() == 2 && static_cast<unsigned char>(bytes[0]) == 0xC2 &&
           static_cast<unsigned char>(bytes[1]) < 0xA0;
}

// A terminal that drops a modifier sends the key with fewer modifiers (the
// Linux console's Ctrl+Left is Left, rxvt's Ctrl+Shift+Left its Shift+Left,
// st's Ctrl+Home its Home): the key it sends as.
std::string SentAs(const Forms& forms, const std::string& label, const std::string& bytes) {
    const auto [modifiers, key] = Split(label);
    for (const std::string& fewer :
         {std::string(), std::string("Shift+"), std::string("Ctrl+"), std::string("Alt+")}) {
        const std::string other = fewer + key;
        if (other != label && fewer.size() < modifiers.size() && forms.count(other) != 0 &&
            forms.at(other) == bytes) {
            return other;
        }
    }
    return label;
}

const char* const kTerminals[] = {"xterm",     "xfce4-terminal", "kitty",  "konsole",
                                  "alacritty", "rxvt-unicode",   "st",     "mlterm",
                                  "zutty",     "tmux",           "screen", "linux"};

// Each form, then at once "x": the form is one key, and x the next. Esc, and
// Alt with Esc, are followed by a pause first, as a person types them.
TEST(TerminalKeyFormsTest, EveryMeasuredFormIsItsOwnKey) {
    int forms_read = 0;
    for (const char* terminal : kTerminals) {
        Settings settings;
        settings.st_keys = std::string(terminal) == "st";
        for (const auto& [mode, forms] : ReadTable(terminal)) {
            for (const auto& [label, bytes] : forms) {
                if (bytes.empty()) continue;  // the terminal keeps the key, or drops it
                SCOPED_TRACE(std::string(terminal) + ", " + mode + " mode, " + label);
                const Edit expected = OneCharacter(bytes) ? Edit::kInsert
                                      : EightBitControl(bytes)
                                          ? Edit::kNone
                                          : EditOf(SentAs(forms, label, bytes));
                const bool escape = bytes.back() == '\x1b';
                auto source = editing_keys::Type(
                    bytes + (escape ? std::string(1, editing_keys::kPause) : "") + "x");
                const KeyPress first = ReadKeyPress(source, settings);
                const KeyPress second = ReadKeyPress(source, settings);
                EXPECT_EQ(static_cast<int>(first.edit), static_cast<int>(expected));
                EXPECT_EQ(second.edit, Edit::kInsert);
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.bytes), second.length),
                          "x");
                EXPECT_TRUE(editing_keys::AllRead(source));
                ++forms_read;
            }
        }
    }
    EXPECT_GT(forms_read, 2000);  // every table read, none found empty
}

}  // namespace
