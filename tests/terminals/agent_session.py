"""The measuring agent (agent.py) run in a terminal, and the glyphs it learns.

The harness talks to the agent over two FIFOs: a command a line, an answer a
line. Every wait has a limit, so a terminal that never starts its program or
a program that never answers fails the run instead of hanging it.
"""
import os
import select
import sys
import tempfile
import time

import screen_reading
from screen_reading import GLYPHS, Atlas
from session import Session
from xdisplay import wait_for

AGENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "agent.py")


class Agent:
    def __init__(self, emulator, display, cols=80, rows=25, atlas=None):
        self.fifos = tempfile.mkdtemp(prefix="console80-agent-")
        self.commands_path = os.path.join(self.fifos, "commands")
        self.answers_path = os.path.join(self.fifos, "answers")
        os.mkfifo(self.commands_path)
        os.mkfifo(self.answers_path)
        self.session = Session(emulator, display, [sys.executable, AGENT, self.commands_path, self.answers_path],
                               cols, rows, atlas=atlas)
        try:
            self.commands = wait_for(self._open_commands, "the agent to start", 20)
            self.answers = os.open(self.answers_path, os.O_RDONLY | os.O_NONBLOCK)
            self.pending = b""
            self.ask("drain")
        except Exception:
            self.session.close()
            raise

    def _open_commands(self):
        try:
            fd = os.open(self.commands_path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            return None
        os.set_blocking(fd, True)
        return fd

    def ask(self, command, timeout=10.0):
        os.write(self.commands, (command + "\n").encode())
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"{self.session.emulator.name}: the agent never answered {command!r}")
            ready, _, _ = select.select([self.answers], [], [], left)
            if ready:
                chunk = os.read(self.answers, 4096)
                if chunk:
                    self.pending += chunk
                elif not self.session.alive():
                    raise RuntimeError(f"{self.session.emulator.name}: the agent ended")
                else:
                    time.sleep(0.01)
        line, _, self.pending = self.pending.partition(b"\n")
        return line.decode()

    def write(self, data):
        return self.ask("write " + data.hex())

    def cursor(self):
        answer = self.ask("cursor")
        if answer == "none":
            return None
        row, col = answer.split()
        return int(row), int(col)

    def close(self):
        try:
            os.write(self.commands, b"quit\n")
        except OSError:
            pass
        self.session.close()
        for path in (self.commands_path, self.answers_path):
            os.unlink(path)
        os.rmdir(self.fifos)


def park_cursor(agent, row, col):
    """The cursor at (row, col), 0-based, once the terminal has drawn it there."""
    agent.write(f"\x1b[{row + 1};{col + 1}H".encode())
    agent.cursor()  # the answer comes after everything before it is drawn


def known_screen(shift):
    """Every glyph at a place of its own, each place moved by shift cells."""
    placed = {}
    text = b"\x1b[2J"
    for i, glyph in enumerate(GLYPHS):
        row, col = 2 + 2 * (i // 38) + shift, 2 * (i % 38) + shift
        placed[(row, col)] = glyph
        text += f"\x1b[{row + 1};{col + 1}H".encode() + glyph.encode()
    return placed, text


def settled_picture(session, cursor_at, grid):
    """A picture that two in a row agree on, the cursor at its place."""
    last = None

    def settled():
        nonlocal last
        picture = session.picture()
        same = last is not None and picture.pixels == last.pixels
        last = picture
        return picture if same and screen_reading.cursor_cell(picture, grid) == cursor_at else None

    return wait_for(settled, f"{session.emulator.name} to draw the known screen", every=0.03)


def learn_glyphs(emulator, display, cols=80, rows=25):
    """The terminal's grid and glyphs, from a known screen of every glyph; read
    back from a second screen, with every glyph on another cell."""
    agent = Agent(emulator, display, cols, rows)
    try:
        agent.write(b"\x1b[?25h\x1b[2J")
        park_cursor(agent, 0, 0)
        first = wait_for(lambda: agent.session.picture().bounds_of(screen_reading.CURSOR_COLOUR),
                         f"{emulator.name}'s cursor in the picture")
        park_cursor(agent, rows - 1, cols - 1)

        def moved():
            bounds = agent.session.picture().bounds_of(screen_reading.CURSOR_COLOUR)
            return bounds if bounds and bounds != first else None

        last = wait_for(moved, f"{emulator.name}'s cursor at the bottom right")
        grid = screen_reading.grid_from_cursors(first, last, rows - 1, cols - 1)
        atlas = Atlas(grid)
        placed, text = known_screen(0)
        agent.write(text)
        park_cursor(agent, rows - 1, cols - 1)
        atlas.learn(settled_picture(agent.session, (rows - 1, cols - 1), grid), placed, (0, 0))
        placed, text = known_screen(1)
        agent.write(text)
        park_cursor(agent, 3, 3)  # on a glyph, to read it under the cursor too
        screen = atlas.read(settled_picture(agent.session, (3, 3), grid), rows, cols)
        for (row, col), glyph in placed.items():
            if screen.rows[row][col] != glyph:
                raise screen_reading.UnreadableScreen(f"{emulator.name}: {glyph!r} read back as "
                                                      f"{screen.rows[row][col]!r}")
        return atlas
    finally:
        agent.close()
