/*
 * Turns a screen snapshot into plain text that can be compared whole. RenderScreen passes the rows
 * from top to bottom to one Renderer, which cuts each row after its last significant cell and
 * wraps runs of cells with an unusual look in numbered braces. The numbers come from a table of
 * looks that all rows share, so the legend can be written only once the last row is done.
 */
#include "screen.h"

#include <algorithm>
#include <sstream>

namespace e2e {

namespace {

// What a cell looks like apart from its characters.
struct Look {
    // Look{} stands for a plain cell: it gets neither braces nor an id.
    int fg = kDefaultColour;
    int bg = kDefaultColour;
    bool reverse = false;
    bool underline = false;
    bool bold = false;
    friend bool operator==(const Look&, const Look&) = default;
};

bool IsBlank(const Cell& cell) { return cell.text.empty() || cell.text == " "; }

Look FullLook(const Cell& cell) {
    return {cell.fg, cell.bg, cell.reverse, cell.underline, cell.bold};
}

// The look that counts: an empty cell shows only its background.
Look LookOf(const Cell& cell) { return cell.text.empty() ? Look{.bg = cell.bg} : FullLook(cell); }

std::string ColourName(int colour) {
    if (colour == kDefaultColour) return "default";
    if (colour == kOtherColour) return "other";
    return std::to_string(colour);
}

std::string Describe(const Look& look) {
    std::string text = "fg=" + ColourName(look.fg) + " bg=" + ColourName(look.bg);
    if (look.reverse) text += " reverse";
    if (look.underline) text += " underline";
    if (look.bold) text += " bold";
    return text;
}

// Characters a cell adds to its row's text: a blank for an empty cell,
// nothing for the right half of a wide character.
std::string ShownText(const Cell& cell) {
    if (cell.width == 0) return "";
    return cell.text.empty() ? std::string(" ") : cell.text;
}

class Renderer {
public:
    explicit Renderer(RenderOptions options) : options_(options) {}

    // Braces change only where the look does, the old pair closing before a new one opens: "ab" in
    // colour 1 followed by a plain "c" gives "{1:ab}c|". The final "|" makes kept trailing blanks
    // visible.
    std::string Line(const std::vector<Cell>& row) {
        const std::size_t end = SignificantEnd(row);
        std::string line;
        Look current{};
        for (std::size_t col = 0; col < end; ++col) {
            if (row[col].width == 0) continue;  // drawn with the wide character before it
            // Without attributes every cell counts as plain, so no braces appear and no ids are
            // given out.
            const Look look = options_.attributes ? LookOf(row[col]) : Look{};
            if (look != current) {
                if (current != Look{}) line += "}";
                if (look != Look{}) AppendTag(line, IdOf(look), ":");
                current = look;
            }
            line += ShownText(row[col]);
        }
        if (current != Look{}) line += "}";
        return line + "|";
    }

    std::string Legend() const {
        std::string legend;
        for (std::size_t i = 0; i < looks_.size(); ++i) {
            AppendTag(legend, i + 1, "} ");
            legend += Describe(looks_[i]);
            legend += "\n";
        }
        return legend;
    }

private:
    // "{" id and the end, appended piece by piece: GCC's -O3 takes a literal
    // put in front of a temporary string for an overlapping copy (-Wrestrict).
    static void AppendTag(std::string& text, std::size_t id, const char* end) {
        text += '{';
        text += std::to_string(id);
        text += end;
    }

    std::size_t SignificantEnd(const std::vector<Cell>& row) const {
        std::size_t end = row.size();
        // With attributes on, a trailing blank with a look of its own, such as a reversed space,
        // ends the trimming and stays.
        while (end > 0 && IsBlank(row[end - 1]) &&
               (!options_.attributes || LookOf(row[end - 1]) == Look{})) {
            --end;
        }
        return end;
    }

    // Ids start at 1 in order of first appearance, and a look seen again on a later row keeps its
    // id.
    int IdOf(const Look& look) {
        auto found = std::find(looks_.begin(), looks_.end(), look);
        if (found == looks_.end()) {
            looks_.push_back(look);
            return static_cast<int>(looks_.size());
        }
        return static_cast<int>(found - looks_.begin()) + 1;
    }

    RenderOptions options_;
    std::vector<Look> looks_;
};

}  // namespace

std::ostream& operator<<(std::ostream& out, const Cell& cell) {
    // Uses the full look, so attributes that rendering ignores on an empty cell still show here.
    return out << "\"" << cell.text << "\" width=" << cell.width << " " << Describe(FullLook(cell));
}

std::ostream& operator<<(std::ostream& out, const Cursor& cursor) {
    return out << "cursor " << cursor.row << "," << cursor.col;
}

// Keeps trailing blanks, unlike RenderScreen, and throws std::out_of_range for a row outside the
// screen. Offsets are bytes, which differ from columns after wide or multibyte characters.
std::string ScreenSnapshot::RowText(int row) const {
    std::string text;
    for (const Cell& cell : cells.at(row)) {
        text += ShownText(cell);
    }
    return text;
}

std::string ScreenSnapshot::Rows() const {
    return RenderScreen(*this, {.attributes = false, .cursor = false});
}

std::string RenderScreen(const ScreenSnapshot& screen, RenderOptions options) {
    Renderer renderer(options);
    std::vector<std::string> lines;
    for (const auto& row : screen.cells) {
        lines.push_back(renderer.Line(row));
    }
    // Only bare rows at the bottom go; those above text stay as "|", so a line's position still
    // gives its screen row.
    while (!lines.empty() && lines.back() == "|") {
        lines.pop_back();
    }
    std::ostringstream out;
    for (const auto& line : lines) {
        out << line << "\n";
    }
    if (options.cursor) {
        out << screen.cursor << "\n";
    }
    if (options.attributes) {
        out << renderer.Legend();
    }
    return out.str();
}

}  // namespace e2e
