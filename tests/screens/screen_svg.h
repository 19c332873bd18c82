// A terminal screen drawn as an SVG picture: one cell per character, in the
// console's colours.
#pragma once

#include <string>
#include <string_view>

#include "screen.h"

namespace screens {

// Cell size in SVG pixels; the picture is cols x rows cells with no border.
inline constexpr int kCellWidth = 10;
inline constexpr int kCellHeight = 20;

// The console's 16 colours as "#rrggbb", by console colour number.
std::string_view ConsoleColourHex(int colour);
// The terminal's own colours, which hold until a program sets an attribute.
inline constexpr std::string_view kTerminalForeground = "#d0d0d0";
inline constexpr std::string_view kTerminalBackground = "#1c1c1c";

// Every character at its cell in its foreground colour on its cell's
// background, reverse and underline as the screen shows them, and the cursor
// as a bar at the bottom of its cell. `title` becomes the picture's title.
// Throws std::invalid_argument on a colour outside the console's 16.
std::string ScreenSvg(const e2e::ScreenSnapshot& screen, std::string_view title);

}  // namespace screens
