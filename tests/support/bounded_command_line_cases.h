// What CopyCommandLineBounded leaves in targets of the sizes that matter for
// the process's own command line, as a text both layers' tests compare: a
// child process writes its report, and the parent builds the report the rules
// give from the line's length alone. The POSIX and the Windows layer's tests
// share it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <console80/console.h>

namespace bounded_command_line {

constexpr char fill = '#';

// The sizes of target tried: none, room for the NUL alone, half the line, the
// line without room for its NUL, the line exactly, one more, and the most the
// layer ever needs.
inline std::vector<std::uint32_t> Sizes(std::uint32_t length) {
    return {0, 1, length / 2, length, length + 1, length + 2, CONSOLE80_COMMAND_LINE_MAX + 1};
}

// One line a size: what the call returned, how many bytes of the line lead the
// target, and whether a NUL follows them and nothing else was written.
inline std::string Line(std::uint32_t size, std::uint32_t returned, std::uint32_t kept,
                        bool ends_well) {
    return "size " + std::to_string(size) + ": returned " + std::to_string(returned) + ", kept " +
           std::to_string(kept) +
           (ends_well ? ", a NUL, the rest untouched\n" : ", then something else\n");
}

// In the child: the line's length by CopyCommandLine, then each size.
inline std::string Report() {
    static char whole[CONSOLE80_COMMAND_LINE_MAX + 1];
    CopyCommandLine(whole);
    const std::uint32_t length = TextLength(whole);
    std::string report = "length " + std::to_string(length) + "\n";
    for (const std::uint32_t size : Sizes(length)) {
        // A few bytes past the size show a write beyond it.
        std::vector<char> target(size + 8, fill);
        const std::uint32_t returned =
            CopyCommandLineBounded(size == 0 ? nullptr : target.data(), size);
        std::uint32_t kept = 0;
        while (kept < size && kept < length && target[kept] == whole[kept]) ++kept;
        bool ends_well = true;
        if (size > 0) {
            ends_well = kept < target.size() && target[kept] == '\0';
            for (std::size_t i = kept + 1; i < target.size(); ++i) {
                ends_well = ends_well && target[i] == fill;
            }
        } else {
            for (const char byte : target) ends_well = ends_well && byte == fill;
        }
        report += Line(size, returned, kept, ends_well);
    }
    return report;
}

// In the parent: the report for a line of this length.
inline std::string Expected(std::uint32_t length) {
    std::string report = "length " + std::to_string(length) + "\n";
    for (const std::uint32_t size : Sizes(length)) {
        const std::uint32_t kept = size == 0 ? 0 : (length < size ? length : size - 1);
        report += Line(size, length, kept, true);
    }
    return report;
}

}  // namespace bounded_command_line
