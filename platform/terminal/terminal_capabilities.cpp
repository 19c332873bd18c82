// Only what the terminal that TERM names can do beyond what every terminal
// the layer edits on does lives here: whether it inserts and deletes
// characters in a row (ESC [ n @, ESC [ n P) and whether it has an alternate
// screen (ESC [ ? 1049 h). Its terminfo entry says, where one is found, in
// the places and the compiled form the system's terminfo library reads;
// without one, its kind does, by the family its name belongs to. The answer
// is kept until TERM names another terminal.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/terminal/internal.h"

namespace console80::platform::terminal {
namespace {

// The string capabilities by their place in a compiled entry.
constexpr int delete_character = 21;
constexpr int enter_alternate_screen = 28;
constexpr int insert_character = 52;
constexpr int delete_characters = 105;
constexpr int insert_characters = 108;

constexpr std::size_t entry_room = 4096;
constexpr std::size_t name_room = 128;

struct Known {
    char term[name_room] = {};
    bool read = false;
    TerminalCapabilities capabilities;
};
Known known;

unsigned Short(const unsigned char* at) {
    return static_cast<unsigned>(at[0]) | static_cast<unsigned>(at[1]) << 8;
}

// A compiled terminfo entry, read whole into static room.
struct Entry {
    unsigned char bytes[entry_room];
    std::size_t length = 0;

    // The string capability at `index`, or nullptr where the entry lacks it.
    const char* String(int index) const {
        if (length < 12) return nullptr;
        const unsigned magic = Short(bytes);
        const std::size_t number_size = magic == 01036 ? 4 : 2;
        const std::size_t names = Short(bytes + 2);
        const std::size_t booleans = Short(bytes + 4);
        const std::size_t numbers = Short(bytes + 6);
        const std::size_t strings = Short(bytes + 8);
        const std::size_t table_size = Short(bytes + 10);
        std::size_t at = 12 + names + booleans;
        at += at % 2;
        at += numbers * number_size;
        const std::size_t table = at + strings * 2;
        if (static_cast<std::size_t>(index) >= strings || table + table_size > length) {
            return nullptr;
        }
        const unsigned offset = Short(bytes + at + 2 * static_cast<std::size_t>(index));
        if (offset >= 0xFFFE || offset >= table_size) return nullptr;
        const char* string = reinterpret_cast<const char*>(bytes + table + offset);
        return std::memchr(string, '\0', table_size - offset) != nullptr ? string : nullptr;
    }
};
Entry entry;

bool ReadFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t length = 0;
    for (;;) {
        const ssize_t got = ::read(fd, entry.bytes + length, sizeof entry.bytes - length);
        if (got <= 0) break;
        length += static_cast<std::size_t>(got);
        if (length == sizeof entry.bytes) break;
    }
    ::close(fd);
    const unsigned magic = length >= 2 ? Short(entry.bytes) : 0;
    entry.length = magic == 0432 || magic == 01036 ? length : 0;
    return entry.length > 0;
}

// Folder/x/name and folder/78/name, the forms of the first letter that
// terminfo libraries lay out.
bool ReadFrom(const char* folder, std::size_t folder_length, const char* term) {
    if (folder_length == 0) return false;
    char path[512];
    const std::size_t term_length = std::strlen(term);
    if (folder_length + term_length + 5 > sizeof path) return false;
    static const char hex[] = "0123456789abcdef";
    const unsigned char first = static_cast<unsigned char>(term[0]);
    const char letter[] = {term[0], '\0'};
    const char code[] = {hex[first >> 4], hex[first & 15], '\0'};
    for (const char* part : {letter, code}) {
        std::size_t at = 0;
        std::memcpy(path, folder, folder_length);
        at = folder_length;
        path[at++] = '/';
        for (const char* c = part; *c != '\0'; ++c) path[at++] = *c;
        path[at++] = '/';
        std::memcpy(path + at, term, term_length + 1);
        if (ReadFile(path)) return true;
    }
    return false;
}

// Each folder of a colon-separated list; an empty one stands for the
// system's own.
bool ReadFromList(const char* list, const char* term);

bool ReadFromSystem(const char* term) {
    for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        if (ReadFrom(folder, std::strlen(folder), term)) return true;
    }
    return false;
}

bool ReadFromList(const char* list, const char* term) {
    for (const char* at = list;;) {
        const char* end = std::strchr(at, ':');
        const std::size_t length =
            end == nullptr ? std::strlen(at) : static_cast<std::size_t>(end - at);
        if (length == 0 ? ReadFromSystem(term) : ReadFrom(at, length, term)) return true;
        if (end == nullptr) return false;
        at = end + 1;
    }
}

bool FindEntry(const char* term) {
    const char* own = std::getenv("TERMINFO");
    if (own != nullptr && *own != '\0') return ReadFrom(own, std::strlen(own), term);
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        char folder[400];
        const std::size_t length = std::strlen(home);
        if (length + 11 < sizeof folder) {
            std::memcpy(folder, home, length);
            std::memcpy(folder + length, "/.terminfo", 11);
            if (ReadFrom(folder, length + 10, term)) return true;
        }
    }
    const char* dirs = std::getenv("TERMINFO_DIRS");
    if (dirs != nullptr && *dirs != '\0') return ReadFromList(dirs, term);
    return ReadFromSystem(term);
}

bool Is(const char* string, const char* wanted) {
    return string != nullptr && std::strcmp(string, wanted) == 0;
}

// The layer sends the forms that nearly every terminal takes; an entry that
// gives other forms (or padding) is taken as lacking them.
TerminalCapabilities CapabilitiesOfEntry() {
    TerminalCapabilities found;
    const bool inserts = Is(entry.String(insert_characters), "\x1b[%p1%d@") ||
                         Is(entry.String(insert_character), "\x1b[@");
    const bool deletes = Is(entry.String(delete_characters), "\x1b[%p1%dP") ||
                         Is(entry.String(delete_character), "\x1b[P");
    found.inserts_and_deletes = inserts && deletes;
    const char* alternate = entry.String(enter_alternate_screen);
    found.alternate_screen =
        alternate != nullptr && std::strstr(alternate, "\x1b[?1049h") != nullptr;
    return found;
}

bool StartsWith(const char* term, const char* family) {
    const std::size_t length = std::strlen(family);
    return std::strncmp(term, family, length) == 0 &&
           (term[length] == '\0' || term[length] == '-' || term[length] == '.');
}

// Without an entry: the families whose every member has both, and the Linux
// console, which inserts and deletes but keeps one screen.
TerminalCapabilities CapabilitiesOfKind(const char* term) {
    TerminalCapabilities found;
    for (const char* family :
         {"xterm", "screen", "tmux", "rxvt", "st", "alacritty", "kitty", "foot", "konsole", "gnome",
          "vte", "mlterm", "putty", "wezterm", "contour", "iterm2", "ms-terminal"}) {
        if (StartsWith(term, family)) {
            found.inserts_and_deletes = true;
            found.alternate_screen = true;
        }
    }
    if (StartsWith(term, "linux")) found.inserts_and_deletes = true;
    return found;
}

TerminalCapabilities Find(const char* term) {
    if (*term == '\0' || std::strchr(term, '/') != nullptr || std::strcmp(term, "dumb") == 0 ||
        std::strlen(term) >= name_room) {
        return {};
    }
    return FindEntry(term) ? CapabilitiesOfEntry() : CapabilitiesOfKind(term);
}

}  // namespace

TerminalCapabilities CapabilitiesOfTerminal() {
    const char* term = std::getenv("TERM");
    if (term == nullptr) term = "";
    if (!known.read || std::strncmp(known.term, term, sizeof known.term) != 0) {
        known.capabilities = Find(term);
        std::strncpy(known.term, term, sizeof known.term - 1);
        known.read = true;
    }
    return known.capabilities;
}

}  // namespace console80::platform::terminal
