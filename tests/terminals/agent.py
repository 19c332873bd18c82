#!/usr/bin/env python3
"""The program a terminal runs when the harness measures the terminal itself.

It takes one command a line from a FIFO and answers each on another, so that
the harness can write to the terminal, ask it where its cursor is, take the
bytes a key sends and learn of a resize, as a program in that terminal sees
them. The terminal is in raw mode for its whole run.

    agent.py COMMANDS ANSWERS

Commands (bytes are given as hexadecimal):
    write HEX        writes the bytes to the terminal; answers "ok"
    cursor           throws away what the terminal sent, asks ESC [ 6 n;
                     answers "ROW COL" as the terminal said them (1-based),
                     or "none" after two seconds
    size             answers "ROWS COLS" as the terminal's size says
    winches          answers the number of SIGWINCH seen so far
    until HEX        answers the hexadecimal of every byte read from the
                     terminal before the bytes HEX, which are taken too
    drain            throws away what the terminal sent; answers "ok"
    wait N           waits until N bytes the terminal sent are at hand, taking
                     none of them; answers "ok", or "timeout" after 20 s
    quit             puts the mode back and ends
"""
import fcntl
import os
import select
import signal
import struct
import sys
import termios
import time

winches = 0


def count_winch(signum, frame):
    global winches
    winches += 1


def read_some(fd, timeout):
    ready, _, _ = select.select([fd], [], [], timeout)
    if not ready:
        return b""
    try:
        return os.read(fd, 4096)
    except InterruptedError:
        return b""


class Terminal:
    def __init__(self):
        self.fd = sys.stdin.fileno()
        self.pending = b""

    def take_until(self, marker, timeout):
        deadline = time.monotonic() + timeout
        while marker not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.pending += read_some(self.fd, left)
        before, _, self.pending = self.pending.partition(marker)
        return before

    def cursor(self):
        # A late answer to an earlier question must not pass for this one's.
        while True:
            got = read_some(self.fd, 0)
            if not got:
                break
            self.pending += got
        self.pending = b""
        os.write(self.fd, b"\x1b[6n")
        deadline = time.monotonic() + 2.0
        while True:
            start = self.pending.find(b"\x1b[")
            end = self.pending.find(b"R", start + 2) if start >= 0 else -1
            if start >= 0 and end > 0:
                report = self.pending[start + 2 : end]
                self.pending = self.pending[:start] + self.pending[end + 1 :]
                row, _, col = report.partition(b";")
                return f"{int(row or 1)} {int(col or 1)}"
            left = deadline - time.monotonic()
            if left <= 0:
                return "none"
            self.pending += read_some(self.fd, left)

    def size(self):
        rows, cols, _, _ = struct.unpack("HHHH", fcntl.ioctl(self.fd, termios.TIOCGWINSZ, b"\0" * 8))
        return f"{rows} {cols}"

    def wait_for(self, count, timeout):
        deadline = time.monotonic() + timeout
        while len(self.pending) < count:
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            self.pending += read_some(self.fd, left)
        return True

    def drain(self):
        while read_some(self.fd, 0.05):
            pass
        self.pending = b""


def main():
    commands_path, answers_path = sys.argv[1], sys.argv[2]
    signal.signal(signal.SIGWINCH, count_winch)
    terminal = Terminal()
    saved = termios.tcgetattr(terminal.fd)
    raw = termios.tcgetattr(terminal.fd)
    raw[0] &= ~(termios.IXON | termios.ICRNL | termios.INLCR | termios.IGNCR | termios.ISTRIP)
    raw[3] &= ~(termios.ICANON | termios.ECHO | termios.ISIG | termios.IEXTEN)
    raw[6][termios.VMIN] = 1
    raw[6][termios.VTIME] = 0
    termios.tcsetattr(terminal.fd, termios.TCSANOW, raw)
    commands = open(commands_path, "r")
    answers = open(answers_path, "w")
    try:
        for line in commands:
            word, _, argument = line.strip().partition(" ")
            if word == "write":
                os.write(terminal.fd, bytes.fromhex(argument))
                answer = "ok"
            elif word == "cursor":
                answer = terminal.cursor()
            elif word == "size":
                answer = terminal.size()
            elif word == "winches":
                answer = str(winches)
            elif word == "until":
                got = terminal.take_until(bytes.fromhex(argument), 20.0)
                answer = "timeout" if got is None else (got.hex() or "-")
            elif word == "wait":
                answer = "ok" if terminal.wait_for(int(argument), 20.0) else "timeout"
            elif word == "drain":
                terminal.drain()
                answer = "ok"
            elif word == "quit":
                break
            else:
                answer = "unknown " + word
            answers.write(answer + "\n")
            answers.flush()
    finally:
        termios.tcsetattr(terminal.fd, termios.TCSANOW, saved)


if __name__ == "__main__":
    main()
