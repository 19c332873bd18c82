#!/usr/bin/env python3
"""Writes fixtures/keys/linux.txt: the keys of the Linux console, which no
X display can run, as its default keymap has them.

The rules are the kernel's own: the function strings and the default keymap
of drivers/tty/vt (defkeymap.map: F1 to F5 as ESC [ [ A to E, Shift with F1
to F10 as F11 to F20, Alt with a function key a change of console, Alt with
Left or Right the console before or after, Shift with Page Up or Down a
scroll of the console's own), and keyboard.c (Meta as an ESC before the key,
the cursor keys' ESC O forms in cursor-key mode, the keypad's ESC O forms in
application mode, and the keypad with Num Lock off as the keys it is
labelled with).

    tests/terminals/linux_console_keys.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import keys  # noqa: E402

ESC = b"\x1b"
FUNCTION_STRINGS = {n: ESC + b"[[" + bytes([ord("A") + n - 1]) for n in range(1, 6)}
FUNCTION_STRINGS.update({n: ESC + b"[%d~" % code for n, code in
                         zip(range(6, 21), (17, 18, 19, 20, 21, 23, 24, 25, 26, 28, 29, 31, 32, 33, 34))})
EDITING = {"Home": ESC + b"[1~", "Insert": ESC + b"[2~", "Delete": ESC + b"[3~", "End": ESC + b"[4~",
           "PgUp": ESC + b"[5~", "PgDn": ESC + b"[6~"}
CURSOR = {"Up": b"A", "Down": b"B", "Right": b"C", "Left": b"D"}
# The keypad's keys by what they are labelled with Num Lock off, and the final
# byte of each in application mode (keyboard.c's app_map).
KEYPAD = {"Insert": b"p", "End": b"q", "Down": b"r", "PgDn": b"s", "Left": b"t", "Begin": b"u", "Right": b"v",
          "Home": b"w", "Up": b"x", "PgUp": b"y", "Delete": b"n", "Enter": b"M"}


def form(label, application):
    modifiers, _, key = label.rpartition("+") if not label.startswith("KP ") else ("", "", label)
    if key.startswith("F") and key[1:].isdigit():
        n = int(key[1:])
        if modifiers == "Alt":
            return b""  # a change of console
        if modifiers == "Shift" and n <= 10:
            return FUNCTION_STRINGS[n + 10]
        return FUNCTION_STRINGS[n]
    if key in CURSOR:
        if modifiers == "Alt" and key in ("Left", "Right"):
            return b""  # the console before or after
        return ESC + (b"O" if application else b"[") + CURSOR[key]
    if key in EDITING:
        if modifiers == "Shift" and key in ("PgUp", "PgDn"):
            return b""  # the console's own scroll-back
        return EDITING[key]
    if label.startswith("KP "):
        name = label[3:]
        if application:
            return ESC + b"O" + KEYPAD[name]
        if name == "Enter":
            return b"\r"
        if name == "Begin":
            return ESC + b"[G"
        return form(name, False)
    meta = ESC if modifiers == "Alt" else b""
    plain = {"Backspace": b"\x7f", "Tab": b"\t", "Enter": b"\r", "Esc": ESC}
    if key in plain:
        if modifiers == "Ctrl" and key == "Backspace":
            return b"\x08"
        return meta + plain[key]
    if len(key) == 1 and key.isalpha():
        return bytes([ord(key) & 0x1F]) if modifiers == "Ctrl" else meta + key.lower().encode()
    raise KeyError(label)


def main():
    tables = {mode: {label: form(label, mode == "application") for label, _ in keys.KEYS} for mode in keys.MODES}
    keys.write_table(os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "keys", "linux.txt"),
                     ["The bytes of each key on the Linux console, from the kernel's default keymap and",
                      "function strings (tests/terminals/linux_console_keys.py writes this file; no X",
                      "display runs the console). Application mode: ESC [ ? 1 h (cursor keys) and",
                      "ESC = (the keypad)."], tables)


if __name__ == "__main__":
    main()
