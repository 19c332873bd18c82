// Only what kind of terminal the environment names lives here: whether TERM
// is dumb, st or rxvt, and whether the locale's character set is an 8-bit one. It is read
// on first use, and again when the layer asks. What the translation of text
// makes of it lives in text_translation.cpp.

#include <cstddef>
#include <cstdlib>
#include <initializer_list>

#include "platform/terminal/internal.h"

namespace console80::platform::terminal {
namespace {

char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether a character set name, up to its end or an '@modifier', is UTF-8:
// case and dashes aside, "utf8".
bool NamesUtf8(const char* name) {
    constexpr char utf8[] = "utf8";
    std::size_t matched = 0;
    for (; *name != '\0' && *name != '@'; ++name) {
        if (*name == '-') {
            continue;
        }
        if (matched == sizeof utf8 - 1 || LowerCase(*name) != utf8[matched]) {
            return false;
        }
        ++matched;
    }
    return matched == sizeof utf8 - 1;
}

// The locale that the environment names for characters: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty. Only its name counts, not
// whether the machine has it. C, POSIX and names without a character set are
// taken as UTF-8: such sessions are nearly always on UTF-8 terminals.
bool LocaleNamesEightBitSet() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* locale = std::getenv(variable);
        if (locale == nullptr || *locale == '\0') {
            continue;
        }
        for (const char* at = locale; *at != '\0' && *at != '@'; ++at) {
            if (*at == '.') {
                return !NamesUtf8(at + 1);
            }
        }
        return false;
    }
    return false;
}

bool TermIsDumb() {
    const char* term = std::getenv("TERM");
    if (term == nullptr) {
        return false;
    }
    constexpr char dumb[] = "dumb";
    for (std::size_t i = 0; i < sizeof dumb; ++i) {
        if (term[i] != dumb[i]) {
            return false;
        }
    }
    return true;
}

// st's terminfo names are st, st-256color, st-meta and the like.
bool TermIsSt() {
    const char* term = std::getenv("TERM");
    return term != nullptr && term[0] == 's' && term[1] == 't' &&
           (term[2] == '\0' || term[2] == '-');
}

// rxvt's names (rxvt-unicode, rxvt-unicode-256color and the like).
bool TermIsRxvt() {
    const char* term = std::getenv("TERM");
    return term != nullptr && term[0] == 'r' && term[1] == 'x' && term[2] == 'v' && term[3] == 't';
}

struct TerminalTraits {
    bool known = false;
    bool dumb = false;       // takes no escape sequences at all
    bool eight_bit = false;  // an 8-bit character set: 0x80 to 0x9F are controls
    bool st = false;         // st, whose keys have forms of their own
    bool rxvt = false;       // rxvt, which cuts the rows below a screen made shorter
};
TerminalTraits traits;

const TerminalTraits& Traits() {
    if (!traits.known) {
        ReadTerminalEnvironment();
    }
    return traits;
}

}  // namespace

void ReadTerminalEnvironment() {
    traits.dumb = TermIsDumb();
    traits.eight_bit = LocaleNamesEightBitSet();
    traits.st = TermIsSt();
    traits.rxvt = TermIsRxvt();
    traits.known = true;
}

bool TerminalIsDumb() { return Traits().dumb; }

bool TerminalIsEightBit() { return Traits().eight_bit; }

bool TerminalIsSt() { return Traits().st; }

bool TerminalCutsRowsBelow() { return Traits().rxvt; }

}  // namespace console80::platform::terminal
