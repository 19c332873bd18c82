"""The keys of the line editor, as each terminal sends them.

A key is pressed on the X keyboard (xdotool through XTEST), then Ctrl+] as a
mark; the agent in the terminal gives back every byte before the mark. The
keys are taken in two modes: the terminal's default, and with the keypad's
application mode on (ESC [ ? 1 h ESC =, as terminfo's smkx turns it on),
which is set again before each key, since a key a terminal keeps for itself
(Ctrl+Shift+Delete resets kitty) may have reset it.

A table of forms is a text file, one key a line:

    KEY<TAB>BYTES

where BYTES is the key's bytes as the body of a C string, every byte that is
not printable ASCII (and the backslash) as a three-digit octal escape
(\\033[1;5D for Ctrl+Left), "-" when the key sends nothing (the terminal keeps
it for itself or drops it).
Lines starting with # are comments; a line "[MODE]" starts the keys of a mode
(default, application).
"""

MARK_KEY = "ctrl+bracketright"
MARK = b"\x1d"
APPLICATION_ON = b"\x1b[?1h\x1b="
APPLICATION_OFF = b"\x1b[?1l\x1b>"
MODES = ("default", "application")

_NAVIGATION = [("Up", "Up"), ("Down", "Down"), ("Left", "Left"), ("Right", "Right"), ("Home", "Home"),
               ("End", "End"), ("Insert", "Insert"), ("Delete", "Delete"), ("PgUp", "Prior"), ("PgDn", "Next")]
_MODIFIERS = [("", ""), ("Shift+", "shift+"), ("Ctrl+", "ctrl+"), ("Alt+", "alt+"), ("Ctrl+Shift+", "ctrl+shift+")]


def _keys():
    keys = []
    for prefix, modifier in _MODIFIERS:
        keys += [(prefix + label, modifier + keysym) for label, keysym in _NAVIGATION]
    for prefix, modifier in _MODIFIERS[:4]:
        keys += [(f"{prefix}F{n}", f"{modifier}F{n}") for n in range(1, 13)]
    keys += [("KP " + label, "KP_" + keysym) for label, keysym in _NAVIGATION]
    keys += [("KP Begin", "KP_Begin"), ("KP Enter", "KP_Enter")]
    keys += [("Backspace", "BackSpace"), ("Ctrl+Backspace", "ctrl+BackSpace"), ("Alt+Backspace", "alt+BackSpace"),
             ("Tab", "Tab"), ("Shift+Tab", "shift+Tab"), ("Enter", "Return"), ("Esc", "Escape"),
             ("Alt+Esc", "alt+Escape")]
    keys += [(f"Ctrl+{letter.upper()}", f"ctrl+{letter}") for letter in "abdefhkuw"]
    keys += [(f"Alt+{letter.upper()}", f"alt+{letter}") for letter in "abdf"]
    return keys


KEYS = _keys()


def written(data):
    """The bytes as a C string's body: octal escapes for ESC, controls, DEL,
    backslash and bytes from 0x80; "-" for none."""
    if not data:
        return "-"
    return "".join(chr(byte) if 0x20 <= byte < 0x7F and byte != 0x5C else f"\\{byte:03o}" for byte in data)


def from_written(text):
    if text == "-":
        return b""
    data = bytearray()
    i = 0
    while i < len(text):
        if text[i] == "\\":
            data.append(int(text[i + 1 : i + 4], 8))
            i += 4
        else:
            data.append(ord(text[i]))
            i += 1
    return bytes(data)


def record(agent, display, mode, expected=None):
    """{key: bytes} as the terminal of the agent sends them in the mode.
    With the forms `expected` of the mode, the mark follows a key that sends
    bytes only once they have come: a terminal that takes its keys' modifiers
    as they are when it gets round to the key, as kitty does under a load,
    would otherwise give the key the Ctrl of the mark pressed 2 ms after it."""
    forms = {}
    agent.write(APPLICATION_ON if mode == "application" else APPLICATION_OFF)
    agent.ask("drain")
    for label, keysym in KEYS:
        if mode == "application":
            agent.write(APPLICATION_ON)
        if expected and expected.get(label):
            display.keys(keysym)
            agent.ask(f"wait {len(expected[label])}", timeout=30.0)
            display.keys(MARK_KEY)
        else:
            display.keys(keysym, MARK_KEY)
        answer = agent.ask("until " + MARK.hex(), timeout=30.0)
        if answer == "timeout":
            raise TimeoutError(f"{agent.session.emulator.name}: {label} and the mark after it never arrived")
        forms[label] = b"" if answer == "-" else bytes.fromhex(answer)
    agent.write(APPLICATION_OFF)
    return forms


def write_table(path, heading, tables):
    with open(path, "w") as out:
        for line in heading:
            out.write(f"# {line}\n" if line else "#\n")
        for mode in MODES:
            out.write(f"[{mode}]\n")
            for label, _ in KEYS:
                out.write(f"{label}\t{written(tables[mode][label])}\n")


def read_table(path):
    tables = {}
    mode = None
    with open(path) as table:
        for line in table:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                mode = line[1:-1]
                tables[mode] = {}
                continue
            label, _, form = line.partition("\t")
            tables[mode][label] = from_written(form)
    return tables


def meaning(label):
    """A key as the editor means it: the keypad's keys are the keys they are
    labelled with, and Backspace is Backspace with Ctrl too."""
    if label.startswith("KP "):
        label = label[3:]
    return {"Ctrl+Backspace": "Backspace", "Ctrl+H": "Backspace", "Begin": "KP Begin"}.get(label, label)


def base(label):
    return meaning(label).rpartition("+")[2] if not label.startswith("KP Begin") else label


def clashes(tables):
    """{bytes: {key: [where]}} for every form that two different keys send
    (a key with a modifier that a terminal drops is the key itself), in any
    terminal and mode: tables is {terminal: {mode: {key: bytes}}}."""
    sent = {}
    for terminal, modes in tables.items():
        for mode, forms in modes.items():
            for label, data in forms.items():
                if data:
                    sent.setdefault(data, {}).setdefault(meaning(label), []).append(terminal)
    return {data: keys for data, keys in sent.items() if len({base(label) for label in keys}) > 1}
