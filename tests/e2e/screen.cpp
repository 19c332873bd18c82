#include "screen.h"

#include <algorithm>
#include <sstream>

namespace e2e {

namespace {

// What a cell looks like apart from its characters.
struct Look {
    int fg = kDefaultColour;
    int bg = kDefaultColour;
    bool reverse = false;
    bool underline = false;
    bool bold = false;
    friend bool operator==(const Look&, const Look&) = default;
};

bool IsBlank(const Cell& cell) { return cell.text.empty() || cell.text == " "; }

Look LookOf(const Cell& cell) {
    if (cell.text.empty()) {
        return Look{.bg = cell.bg};
    }
    return Look{cell.fg, cell.bg, cell.reverse, cell.underline, cell.bold};
}

std::string ColourName(int colour) {
    if (colour == kDefaultColour) return "default";
    if (colour == kOtherColour) return "other";
    return std::to_string(colour);
}

std::string LegendLine(int id, const Look& look) {
    std::string line = "{" + std::to_string(id) + "} fg=" + ColourName(look.fg) +
                       " bg=" + ColourName(look.bg);
    if (look.reverse) line += " reverse";
    if (look.underline) line += " underline";
    if (look.bold) line += " bold";
    return line;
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

    std::string Line(const std::vector<Cell>& row) {
        const std::size_t end = SignificantEnd(row);
        std::string line;
        bool in_run = false;
        Look current{};
        for (std::size_t col = 0; col < end; ++col) {
            const Look look = options_.attributes ? LookOf(row[col]) : Look{};
            if (look != current) {
                if (in_run) line += "}";
                in_run = look != Look{};
                if (in_run) line += "{" + std::to_string(IdOf(look)) + ":";
                current = look;
            }
            line += ShownText(row[col]);
        }
        if (in_run) line += "}";
        return line + "|";
    }

    std::string Legend() const {
        std::string legend;
        for (std::size_t i = 0; i < looks_.size(); ++i) {
            legend += LegendLine(static_cast<int>(i) + 1, looks_[i]) + "\n";
        }
        return legend;
    }

private:
    std::size_t SignificantEnd(const std::vector<Cell>& row) const {
        std::size_t end = row.size();
        while (end > 0 && IsBlank(row[end - 1]) &&
               (!options_.attributes || LookOf(row[end - 1]) == Look{})) {
            --end;
        }
        return end;
    }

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
    out << "\"" << cell.text << "\" width=" << cell.width << " fg=" << ColourName(cell.fg)
        << " bg=" << ColourName(cell.bg);
    if (cell.reverse) out << " reverse";
    if (cell.underline) out << " underline";
    if (cell.bold) out << " bold";
    return out;
}

std::ostream& operator<<(std::ostream& out, const Cursor& cursor) {
    return out << "cursor " << cursor.row << "," << cursor.col;
}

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
