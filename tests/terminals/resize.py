"""What a resize does to the rows a terminal already shows, and where it says
its cursor went.

The table's first line is what the terminal says it is when asked
(`identity BYTES`, or `identity none`), the line editor's second question
where the cursor's answer cannot tell how the terminal laid its rows out.
Each scene writes rows as a program and its shell would leave them (a
command, its output, then a prompt and an entry that wraps), then changes the
terminal's size step by step. After each step the agent asks where the
cursor is (ESC [ 6 n, the question the line editor asks) and the screen is
read back. A table of scenes is a text file:

    scene NAME
    width W height H
    wrote BYTES                (as keys.written gives them)
    cursor ROW COL             (the answer before any resize, 1-based)
    resize W H
    answer ROW COL             (or "answer none")
    ROW TEXT|                  (each row, trailing blanks trimmed)
    ...
    shown ROW,COL              (the cursor as the screen shows it, 0-based)
    ...                        (further resizes)
    end
"""
import time

import keys
from screen_reading import Screen, UnreadableScreen
from xdisplay import wait_for

# (name, width, height, what is written, the sizes one after the other)
_SEQ = b"$ seq 1 3\r\n1\r\n2\r\n3\r\n"
SCENES = [
    ("an entry of three rows, the cursor at its end", 50, 25, _SEQ + b"> " + b"x" * 120,
     [(34, 25), (70, 25), (50, 25)]),
    ("an entry of three rows, the cursor on its first row", 50, 25,
     _SEQ + b"> " + b"x" * 120 + b"\x1b[2A\x1b[5G", [(34, 25), (70, 25), (50, 25)]),
    ("an entry that fills two rows exactly (a wrap pending)", 50, 25, _SEQ + b"> " + b"y" * 98,
     [(49, 25), (51, 25), (50, 25)]),
    ("a prompt after a long line of output", 50, 25, b"$ echo\r\n" + b"o" * 80 + b"\r\n> " + b"z" * 30,
     [(40, 25), (60, 25), (50, 25)]),
    ("the height alone, the entry on the bottom rows", 50, 12,
     b"".join(b"%d\r\n" % n for n in range(1, 10)) + b"> " + b"h" * 60, [(50, 8), (50, 12)]),
]


def measure_scene(agent, scene):
    name, width, height, wrote, sizes = scene
    session = agent.session
    if session.size() != (height, width):
        session.resize(width, height)
    agent.write(b"\x1b[H\x1b[2J\x1b[3J")
    agent.ask("drain")
    agent.write(wrote)
    lines = [f"scene {name}", f"width {width} height {height}", f"wrote {keys.written(wrote)}"]
    before = agent.cursor()
    lines.append(f"cursor {before[0]} {before[1]}" if before else "cursor none")
    for cols, rows in sizes:
        winches = int(agent.ask("winches"))
        session.resize(cols, rows)
        wait_for(lambda: int(agent.ask("winches")) > winches, "the program's SIGWINCH", 5)
        answer = agent.cursor()
        lines.append(f"resize {cols} {rows}")
        lines.append(f"answer {answer[0]} {answer[1]}" if answer else "answer none")
        screen = settled(session)
        rows_shown = [row.rstrip(" ") for row in screen.rows]
        while rows_shown and not rows_shown[-1] and len(rows_shown) > (screen.cursor[0] + 1 if screen.cursor else 0):
            rows_shown.pop()
        lines += [f"{row}|" for row in rows_shown]
        lines.append(f"shown {screen.where()}")
    lines.append("end")
    return lines


def settled(session, timeout=30.0):
    """The screen once two readings in a row agree (a terminal redraws a
    resized window in its own time)."""
    last = None
    deadline = time.monotonic() + timeout
    while True:
        try:
            now = session.screen()
        except UnreadableScreen as fault:  # a picture taken midway through a redraw
            now = fault
        if isinstance(now, Screen) and isinstance(last, Screen) and (now.rows, now.cursor) == (last.rows,
                                                                                               last.cursor):
            return now
        if time.monotonic() > deadline:
            picture = session.keep_picture("resize")
            raise TimeoutError(f"{session.emulator.name}: the screen never settled after a resize: {now} "
                               f"(the window: {picture})")
        last = now
        time.sleep(0.05)


def identity(agent):
    """What the terminal says it is (ESC [ > c, its secondary device
    attributes), asked before a question about the cursor, which every
    terminal answers after it: none for one that says nothing."""
    agent.ask("drain")
    agent.write(b"\x1b[>c\x1b[6n")
    got = agent.ask("until " + b"R".hex(), 25)
    if got == "timeout":
        raise TimeoutError(f"{agent.session.emulator.name}: no answer about the cursor")
    answered = (bytes.fromhex(got) if got != "-" else b"").rsplit(b"\x1b[", 1)[0]
    return answered


def measure(agent):
    answered = identity(agent)
    lines = [f"identity {keys.written(answered) if answered else 'none'}"]
    for scene in SCENES:
        try:
            lines += measure_scene(agent, scene)
        except Exception as fault:
            raise type(fault)(f"{scene[0]}: {fault}") from fault
    return lines


def read_scenes(path):
    """{scene name: [(cols, rows, answer, screen rows, shown), ...]} from a table."""
    scenes = {}
    name = None
    with open(path) as table:
        lines = [line.rstrip("\n") for line in table if not line.startswith("#")]
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("scene "):
            name = line[len("scene "):]
            scenes[name] = []
        elif line.startswith("resize "):
            cols, rows = (int(v) for v in line.split()[1:3])
            answer = lines[i + 1][len("answer "):]
            i += 2
            shown_rows = []
            while not lines[i].startswith("shown "):
                shown_rows.append(lines[i][:-1])
                i += 1
            scenes[name].append((cols, rows, answer, shown_rows, lines[i][len("shown "):]))
        i += 1
    return scenes


def rows_above_prompt(rows):
    """The rows above the first that starts with the prompt "> "."""
    for i, row in enumerate(rows):
        if row.startswith("> "):
            return rows[:i]
    return rows
