"""The line editor run in each terminal: keys pressed on the X keyboard and
resizes of the window, the screen read back after each step and the lines
the reads delivered.

The program is the end-to-end tests' editor fixture: a prompt "> ", a read,
then the delivered text between brackets on the next row, as many times as
`lines=N` says. Each script asks one read more than it enters, so that the
program still waits, with its screen shown, when the script ends.
"""
from dataclasses import dataclass, field


@dataclass
class Script:
    name: str
    steps: list  # ("keys", [keysym, ...]) | ("type", text) | ("resize", [(cols, rows), ...], stopped, signal)
    #              | ("screen", rows, cursor) | ("entry", text, cursor)
    options: list = field(default_factory=list)
    before: bytes = b""  # what a shell left on the screen before the program started
    cols: int = 80
    rows: int = 25
    # The measured scene (resize.py) whose rows above its prompt are what the
    # terminal itself keeps of the rows above the entry after each resize: a
    # terminal that rewraps may push some into its history (alacritty, VTE,
    # tmux and screen do) and the editor must not bring them back or cover them.
    scene: str = ""
    # Terminals the script cannot run in, with why.
    left_out: dict = field(default_factory=dict)
    # The terminals it is for, where it is not for all.
    only: list = field(default_factory=list)


def keys(*names):
    return ("keys", list(names))


def typed(text):
    return ("type", text)


def resized(cols, rows=25):
    return ("resize", [(cols, rows)], False, None)


def resized_twice(first, second, rows=25):
    """Two resizes one after the other, the second as soon as the terminal
    has taken the first: the program meets the second while it meets the
    first, or just after, as the timing has it."""
    return ("resize", [(first, rows), (second, rows)], False, None)


def resized_while_stopped(*widths, signal=None, rows=25):
    """SIGSTOP from outside (no handler sees it), the resizes, the signal
    named (whose handler the program has), then SIGCONT: the program meets
    them all at once."""
    return ("resize", [(cols, rows) for cols in widths], True, signal)


def screen(rows, cursor):
    return ("screen", rows, cursor)


def laid_out(text, width):
    """The rows a text takes from column 0 at the given width."""
    return [text[i : i + width] for i in range(0, max(len(text), 1), width)]


def entry(text, cursor_index=None):
    """The screen of an entry at the terminal's width: the rows the terminal
    keeps above it, then the text from column 0; the cursor at cursor_index
    of the text (its end when None)."""
    return ("entry", text, len(text) if cursor_index is None else cursor_index)


def entry_rows(above, text, width, at):
    return above + laid_out(text, width), (len(above) + at // width, at % width)


SEQ_ABOVE = b"$ seq 1 3\r\n1\r\n2\r\n3\r\n"
STOPPED_RESIZE_LEFT_OUT = {"xterm": "xterm does not take a new size while its program is stopped",
                           "screen": "GNU screen keeps the old size on the window of a stopped program",
                           "tmux": "tmux continues a program stopped in its pane at once"}
X120 = "x" * 120
H60 = "h" * 60
NINE_ABOVE = b"".join(b"%d\r\n" % n for n in range(1, 10))


SCRIPTS = [
    Script("Backspace, Home and Delete", [
        typed("abcdef"), keys("BackSpace"), keys("Home"), keys("Delete"), keys("Return"),
        screen(["> bcde", "[bcde]", "> "], (2, 2))], ["lines=2"]),
    Script("End, Insert and overwriting", [
        typed("abc"), keys("Home"), keys("Insert"), typed("X"), keys("End"), typed("Y"), keys("Return"),
        screen(["> XbcY", "[XbcY]", "> "], (2, 2))], ["lines=2"]),
    Script("Ctrl+Left then Ctrl+Home", [
        typed("one two three"), keys("ctrl+Left"), keys("ctrl+Home"), screen(["> three"], (0, 2)),
        keys("Return"), screen(["> three", "[three]", "> "], (2, 2))], ["lines=2"]),
    Script("Ctrl+Left then Ctrl+End", [
        typed("one two three"), keys("ctrl+Left"), keys("ctrl+End"), screen(["> one two"], (0, 10)),
        keys("Return"), screen(["> one two", "[one two ]", "> "], (2, 2))], ["lines=2"]),
    Script("Alt+Left, Right and Left", [
        typed("one two"), keys("alt+Left"), typed("X"), keys("Right"), keys("Left"), keys("Left"), typed("Y"),
        keys("Return"), screen(["> one YXtwo", "[one YXtwo]", "> "], (2, 2))], ["lines=2"]),
    Script("the keypad's Home and End", [
        typed("abc"), keys("KP_Home"), typed("X"), keys("KP_End"), typed("Y"), keys("Return"),
        screen(["> XabcY", "[XabcY]", "> "], (2, 2))], ["lines=2"]),
    Script("F1, F3 and Up", [
        typed("hello"), keys("Return"), keys("F1"), keys("F1"), typed("y"), keys("Return"), keys("F3"),
        keys("Return"), keys("Up"), keys("Up"), keys("Return"),
        screen(["> hello", "[hello]", "> hey", "[hey]", "> hey", "[hey]", "> hello", "[hello]", "> "], (8, 2))],
        ["lines=5"]),
    Script("Esc alone, then a key", [
        typed("abc"), keys("Escape"), screen(["> "], (0, 2)), typed("d"), keys("Return"),
        screen(["> d", "[d]", "> "], (2, 2))], ["lines=2"]),
    Script("a three-row entry across resizes", [
        typed(X120), entry("> " + X120), resized(34), entry("> " + X120), resized(70), entry("> " + X120),
        resized(50), entry("> " + X120), keys("Return"), entry("> " + X120 + " " * 28 + "[" + X120 + "]" + " " * 28
                                                                  + "> ")],
        ["lines=2"], SEQ_ABOVE, 50, scene="an entry of three rows, the cursor at its end"),
    Script("a resize with the cursor on the entry's first row", [
        typed(X120), keys("Home"), keys("Right"), keys("Right"), entry("> " + X120, 4),
        resized(34), entry("> " + X120, 4), resized(70), entry("> " + X120, 4), resized(50), entry("> " + X120, 4)],
        ["lines=2"], SEQ_ABOVE, 50, scene="an entry of three rows, the cursor on its first row"),
    Script("a resize while the program is stopped", [
        typed(X120), entry("> " + X120), resized_while_stopped(34), entry("> " + X120), keys("Return"),
        entry("> " + X120 + " " * 14 + "[" + X120 + "]" + " " * 14 + "> ")],
        ["lines=2"], SEQ_ABOVE, 50, scene="an entry of three rows, the cursor at its end",
        left_out=STOPPED_RESIZE_LEFT_OUT),
    Script("two resizes while the program is stopped", [
        typed(X120), entry("> " + X120), resized_while_stopped(34, 70), entry("> " + X120), keys("Return"),
        entry("> " + X120 + " " * 18 + "[" + X120 + "]" + " " * 18 + "> ")],
        ["lines=2"], SEQ_ABOVE, 50, scene="an entry of three rows, the cursor at its end",
        left_out=STOPPED_RESIZE_LEFT_OUT),
    Script("a resize met with a handler's return", [
        typed(X120), entry("> " + X120), resized_while_stopped(34, signal="INT"), entry("> " + X120),
        keys("Return"), entry("> " + X120 + " " * 14 + "[" + X120 + "]" + " " * 14 + "> ")],
        ["lines=2", "int=quiet"], SEQ_ABOVE, 50, scene="an entry of three rows, the cursor at its end",
        left_out=STOPPED_RESIZE_LEFT_OUT),
    Script("two resizes one after the other", [
        typed(X120), entry("> " + X120), resized_twice(34, 70), entry("> " + X120), resized(50),
        entry("> " + X120), keys("Return"), entry("> " + X120 + " " * 28 + "[" + X120 + "]" + " " * 28 + "> ")],
        ["lines=2"], SEQ_ABOVE, 50, scene="an entry of three rows, the cursor at its end"),
    Script("the height alone, the entry on the bottom rows", [
        typed(H60), entry("> " + H60), resized(50, 8), entry("> " + H60), typed("x"), entry("> " + H60 + "x"),
        resized(50, 12), entry("> " + H60 + "x")],
        ["lines=2"], NINE_ABOVE, 50, 12, scene="the height alone, the entry on the bottom rows",
        left_out={"rxvt-unicode": "it cuts the entry's rows: its own script follows"}),
    # rxvt-unicode keeps the top rows, cuts the entry's and holds the cursor on
    # the last row, over "8": the entry is drawn again below, from column 0.
    # (Made taller again, it brings rows back from its history, as many as
    # that holds, and the entry stays where it is.)
    Script("the height alone, the entry on the rows rxvt-unicode cuts", [
        typed(H60), entry("> " + H60), resized(50, 8),
        screen([str(n) for n in range(3, 9)] + ["h" * 50, "h" * 10], (7, 10)), typed("x"),
        screen([str(n) for n in range(3, 9)] + ["h" * 50, "h" * 10 + "x"], (7, 11))],
        ["lines=2"], NINE_ABOVE, 50, 12, only=["rxvt-unicode"]),
]
