"""A terminal's screen read off a picture of its window.

The cursor is drawn in a colour no text uses (magenta), so the block it
covers tells its cell, and two cells of the cursor tell the grid: where the
first cell starts and how large a cell is. The glyphs are learnt from the
terminal itself: a known screen of every character the tests meet is drawn,
pictured and cut into cells, and a later picture's cell is read as the
character whose cell it equals byte for byte. A cell that equals none fails
the reading, so a glyph is never guessed; only the cell under the cursor,
drawn in other colours, is read by its shape: the pixels that differ from the
cell's background, matched to the nearest learnt shape, and only where that
one is clearly nearer than any other.
"""
from dataclasses import dataclass

CURSOR_COLOUR = (0xFF, 0x00, 0xFF)
CURSOR_HEX = "#ff00ff"
EDGE = 1  # columns of pixels at each side of a cell that are not compared
# Every character the scripts put on a screen.
GLYPHS = "".join(chr(code) for code in range(0x21, 0x7F)) + "\u00e9"


class UnreadableScreen(Exception):
    pass


@dataclass
class Grid:
    left: int
    top: int
    cell_width: int
    cell_height: int

    def cell(self, row, col):
        return self.left + col * self.cell_width, self.top + row * self.cell_height


@dataclass
class Screen:
    rows: list
    cursor: tuple  # (row, col), 0-based; None where the terminal draws none (VTE past the last column)

    def render(self):
        """Rows as text, trailing blanks trimmed, the blank rows at the bottom
        left out, then the cursor: as the pty tests' RenderScreen shows them."""
        rows = [row.rstrip(" ") for row in self.rows]
        while rows and not rows[-1] and len(rows) > (self.cursor[0] + 1 if self.cursor else 0):
            rows.pop()
        return "".join(row + "|\n" for row in rows) + f"cursor {self.where()}\n"

    def where(self):
        return f"{self.cursor[0]},{self.cursor[1]}" if self.cursor else "none"


def cursor_cell(picture, grid):
    bounds = picture.bounds_of(CURSOR_COLOUR)
    if bounds is None:
        return None
    left, top, right, bottom = bounds
    x = (left + right) // 2
    y = (top + bottom) // 2
    return (y - grid.top) // grid.cell_height, (x - grid.left) // grid.cell_width


def grid_from_cursors(first, last, last_row, last_col):
    """The grid from the cursor's blocks at the top left cell and at
    (last_row, last_col)."""
    if first is None or last is None:
        raise UnreadableScreen("the cursor's colour is nowhere in the picture")
    width = (last[0] - first[0]) // last_col
    height = (last[1] - first[1]) // last_row
    if width <= 2 or height <= 4:
        raise UnreadableScreen(f"a cell of {width} x {height} pixels")
    return Grid(first[0], first[1], width, height)


def shape(cell, background):
    return bytes(cell[i : i + 4] != background for i in range(0, len(cell), 4))


def cursor_shape(cell, width, block, background, cursor_background):
    """The glyph's pixels in the cell under the cursor: those that differ from
    the cursor's colour inside its block (block: left, top, right, bottom
    within the cell), and from the background outside it."""
    pixels = []
    for i in range(0, len(cell), 4):
        x, y = (i // 4) % width, (i // 4) // width
        inside = block[0] <= x <= block[2] and block[1] <= y <= block[3]
        pixels.append(cell[i : i + 4] != (cursor_background if inside else background))
    return bytes(pixels)


class Atlas:
    def __init__(self, grid):
        self.grid = grid
        self.glyphs = {}  # a cell's pixels -> its character
        self.shapes = []  # (shape, character)
        self.background = None
        self.cursor_background = bytes([CURSOR_COLOUR[2], CURSOR_COLOUR[1], CURSOR_COLOUR[0], 0])

    def cell(self, picture, row, col):
        """The cell's pixels but its outer columns, where a neighbour's glyph
        may reach (DejaVu's @ and W do in some terminals)."""
        x, y = self.grid.cell(row, col)
        return picture.region(x + EDGE, y, self.grid.cell_width - 2 * EDGE, self.grid.cell_height)

    def learn(self, picture, placed, blank):
        """placed: {(row, col): character} as the known screen drew them;
        blank: a cell known to hold nothing."""
        empty = self.cell(picture, *blank)
        self.background = empty[:4]
        self.glyphs[empty] = " "
        for (row, col), character in placed.items():
            cell = self.cell(picture, row, col)
            known = self.glyphs.get(cell)
            if known is not None and known != character:
                raise UnreadableScreen(f"{character!r} and {known!r} draw the same cell")
            self.glyphs[cell] = character
            self.shapes.append((shape(cell, self.background), character))

    def read_by_shape(self, own, where):
        if not any(own):
            return " "
        scored = sorted((sum(a != b for a, b in zip(own, known)), character) for known, character in self.shapes)
        scored.append((sum(own), " "))
        scored.sort()
        best, character = scored[0]
        second = scored[1][0]
        if best * 3 > second or best > len(own) // 8:
            raise UnreadableScreen(f"cell {where} is no known glyph (nearest {character!r} by {best} pixels, "
                                   f"then {second})")
        return character

    def read(self, picture, rows, cols):
        cursor = cursor_cell(picture, self.grid)
        bounds = picture.bounds_of(CURSOR_COLOUR)
        text = []
        for row in range(rows):
            line = []
            for col in range(cols):
                cell = self.cell(picture, row, col)
                character = self.glyphs.get(cell)
                if character is None:
                    # Under the cursor, or touched by a neighbour's glyph.
                    if (row, col) == cursor:
                        x, y = self.grid.cell(row, col)
                        x += EDGE
                        block = (bounds[0] - x, bounds[1] - y, bounds[2] - x, bounds[3] - y)
                        own = cursor_shape(cell, self.grid.cell_width - 2 * EDGE, block, self.background,
                                           self.cursor_background)
                    else:
                        own = shape(cell, self.background)
                    character = self.read_by_shape(own, f"{row},{col}")
                line.append(character)
            text.append("".join(line))
        return Screen(text, cursor)
