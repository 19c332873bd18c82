"""The terminal emulators, how each is started and how its screen is read.

Every terminal runs on a display of its own with a home of its own, so no
user's configuration and no other run reaches it. Each is set only where the
harness needs it: one font (DejaVu Sans Mono), a cursor that does not blink,
drawn in magenta (the one colour no test text uses), no scroll bar, menu or
tab bar, and, where the terminal would take a key for itself that a user's
program otherwise gets, that key freed (each is named in its entry). Keys and
every other setting are the terminal's own defaults.

How the screen is read back, per terminal:
- xterm: its own print of the screen (media copy, ESC [ i, to a
  printerCommand), the cursor from the window's picture;
- kitty: `kitty @ get-text --add-cursor` over its remote-control socket;
- rxvt-unicode: a perl extension of its own (urxvt/dump) that writes the rows
  and the cursor when an OSC 777 asks;
- st: its own print of the screen (ESC [ i) to its -o file, the cursor from
  the picture;
- tmux and GNU screen (each run inside xterm): `tmux capture-pane` with the
  pane's cursor, `screen -X hardcopy` with the cursor of `screen -Q info`;
- xfce4-terminal (VTE), konsole, alacritty, mlterm and zutty, which have no
  dump a program can ask for: the window's picture, read cell by cell against
  the glyphs the same terminal drew on a known screen (screen_reading.py).
"""
import fcntl
import os
import re
import shlex
import signal
import struct
import subprocess
import termios
import time

import screen_reading
from screen_reading import CURSOR_HEX, Screen, UnreadableScreen
from xdisplay import wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "DejaVu Sans Mono"
FONT_SIZE = 10


class Emulator:
    name = ""
    binary = ""
    package = ""
    reader = "picture"  # or the terminal's own dump
    needs_atlas = True  # the cursor (at least) is read off the picture
    prelude = b""  # written to the terminal before the program starts

    def available(self):
        return all(os.access(path, os.X_OK) for path in self.binaries())

    def binaries(self):
        return ["/usr/bin/" + self.binary]

    def command(self, session, argv):
        raise NotImplementedError

    def configure(self, session):
        """Writes the terminal's configuration into the session's home."""

    def dump(self, session):
        """The screen by the terminal's own dump, or None where it has none."""
        return None

    def stop(self, session):
        """Ends what the terminal left running on its own (a multiplexer's server)."""


def write_file(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        out.write(text)


def wait_for_file(path, what, timeout=10.0):
    wait_for(lambda: os.path.exists(path), what, timeout)
    with open(path, encoding="utf-8", errors="replace") as dump:
        text = dump.read()
    os.unlink(path)
    return text


def screen_from_rows(rows, lines, cols, cursor):
    rows = (rows + [""] * lines)[:lines]
    return Screen([row[:cols].ljust(cols) for row in rows], cursor)


class Xterm(Emulator):
    name = "xterm"
    binary = "xterm"
    package = "xterm"
    reader = "print"

    def command(self, session, argv):
        printed = os.path.join(session.dir, "printed")
        return ["xterm", "-fa", FONT, "-fs", str(FONT_SIZE), "-geometry", f"{session.cols}x{session.rows}",
                "-cr", CURSOR_HEX, "+sb", "-xrm", "XTerm*printAttributes: 0",
                "-xrm", f"XTerm*printerCommand: cat > {printed}.part && mv {printed}.part {printed}",
                "-e", *argv]

    def dump(self, session):
        session.write_tty(b"\x1b[i")
        text = wait_for_file(os.path.join(session.dir, "printed"), "xterm's print of its screen")
        lines, cols = session.size()
        picture = session.picture()
        cursor = screen_reading.cursor_cell(picture, session.atlas().grid)
        return screen_from_rows(text.split("\n"), lines, cols, cursor)


class Vte(Emulator):
    name = "xfce4-terminal"
    binary = "xfce4-terminal"
    package = "xfce4-terminal"

    def configure(self, session):
        config = os.path.join(session.home, ".config", "xfce4", "terminal")
        write_file(os.path.join(config, "terminalrc"), "\n".join([
            "[Configuration]", f"FontName={FONT} {FONT_SIZE}", f"ColorCursor={CURSOR_HEX}",
            "ColorCursorUseDefault=FALSE", "MiscCursorBlinks=FALSE", "ScrollingBar=TERMINAL_SCROLLBAR_NONE",
            "MiscMenubarDefault=FALSE", "MiscToolbarDefault=FALSE", "MiscConfirmClose=FALSE",
            "MiscShowUnsafePasteDialog=FALSE",
            # F10 would open the menu bar; F1 (help) and F11 (full screen) are freed below.
            "ShortcutsNoMenukey=TRUE", ""]))
        write_file(os.path.join(config, "accels.scm"), "\n".join([
            '(gtk_accel_path "<Actions>/terminal-window/contents" "")',
            '(gtk_accel_path "<Actions>/terminal-window/fullscreen" "")', ""]))

    def command(self, session, argv):
        return ["xfce4-terminal", "--disable-server", f"--geometry={session.cols}x{session.rows}",
                "--hide-menubar", "--hide-toolbar", "--hide-scrollbar", "-x", *argv]


class Kitty(Emulator):
    name = "kitty"
    binary = "kitty"
    package = "kitty"
    reader = "get-text"
    needs_atlas = False

    def command(self, session, argv):
        self_socket = "unix:" + os.path.join(session.dir, "kitty.socket")
        options = {"font_family": FONT, "font_size": str(FONT_SIZE), "cursor": CURSOR_HEX,
                   "cursor_blink_interval": "0", "allow_remote_control": "yes", "remember_window_size": "no",
                   "initial_window_width": f"{session.cols}c", "initial_window_height": f"{session.rows}c",
                   "enable_audio_bell": "no", "confirm_os_window_close": "0", "linux_display_server": "x11",
                   "update_check_interval": "0", "placement_strategy": "top-left", "window_padding_width": "0"}
        words = ["kitty", "--config", "NONE", "--listen-on", self_socket]
        for key, value in options.items():
            words += ["-o", f"{key}={value}"]
        return words + argv

    def dump(self, session):
        socket = "unix:" + os.path.join(session.dir, "kitty.socket")
        # --add-wrap-markers: a CR where a row wraps, which get-text would join to the next.
        done = subprocess.run(["kitty", "@", "--to", socket, "get-text", "--extent", "screen", "--add-cursor",
                               "--add-wrap-markers"],
                              capture_output=True, text=True, env=session.env)
        if done.returncode != 0:
            raise UnreadableScreen("kitty @ get-text: " + done.stderr.strip())
        text = done.stdout
        found = list(re.finditer(r"\x1b\[(\d+);(\d+)H", text))
        if not found:
            raise UnreadableScreen("kitty's text has no cursor")
        cursor = (int(found[-1].group(1)) - 1, int(found[-1].group(2)) - 1)
        text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b\[[0-9 ]*q", "", text[: found[-1].start()] + text[found[-1].end():])
        lines, cols = session.size()
        return screen_from_rows(re.split("\r\n|\r|\n", text), lines, cols, cursor)


class Konsole(Emulator):
    name = "konsole"
    binary = "konsole"
    package = "konsole"

    def configure(self, session):
        data = os.path.join(session.home, ".local", "share", "konsole")
        write_file(os.path.join(data, "Harness.profile"), "\n".join([
            "[General]", "Name=Harness", "Parent=FALLBACK/", "ShowTerminalSizeHint=false", f"TerminalColumns={session.cols}",
            f"TerminalRows={session.rows}", "[Appearance]", f"Font={FONT},{FONT_SIZE},-1,5,50,0,0,0,0,0",
            "[Cursor Options]", "CustomCursorColor=255,0,255", "UseCustomCursorColor=true", "CursorShape=0",
            "[Scrolling]", "ScrollBarPosition=2", "[Terminal Features]", "BlinkingCursorEnabled=false", ""]))
        write_file(os.path.join(session.home, ".config", "konsolerc"), "\n".join([
            "[Desktop Entry]", "DefaultProfile=Harness.profile", "[KonsoleWindow]", "ShowMenuBarByDefault=false",
            "RememberWindowSize=false", "[TabBar]", "TabBarVisibility=AlwaysHideTabBar", ""]))
        # Shift+F1 would start Qt's "What's This?" mode, which takes every key after it.
        write_file(os.path.join(session.home, ".config", "kdeglobals"), "[Shortcuts]\nWhatsThis=none\n")

    def command(self, session, argv):
        return ["konsole", "--separate", "--hide-menubar", "--hide-tabbar", "--profile", "Harness", "-e", *argv]


class Alacritty(Emulator):
    name = "alacritty"
    binary = "alacritty"
    package = "alacritty"

    def configure(self, session):
        write_file(os.path.join(session.dir, "alacritty.yml"), "\n".join([
            "window:", "  dimensions:", f"    columns: {session.cols}", f"    lines: {session.rows}",
            "font:", "  normal:", f"    family: {FONT}", f"  size: {FONT_SIZE}",
            "colors:", "  cursor:", "    text: CellBackground", f"    cursor: '{CURSOR_HEX}'",
            "cursor:", "  style:", "    blinking: Never", ""]))

    def command(self, session, argv):
        return ["alacritty", "--config-file", os.path.join(session.dir, "alacritty.yml"), "-e", *argv]


class Urxvt(Emulator):
    name = "rxvt-unicode"
    binary = "urxvt"
    package = "rxvt-unicode"
    reader = "perl extension"
    needs_atlas = False

    def command(self, session, argv):
        return ["urxvt", "-fn", f"xft:{FONT}:size={FONT_SIZE}", "-geometry", f"{session.cols}x{session.rows}",
                "-cr", CURSOR_HEX, "+sb", "-xrm", f"URxvt.perl-lib: {os.path.join(HERE, 'urxvt')}",
                "-pe", "dump", "-e", *argv]

    def dump(self, session):
        path = os.path.join(session.dir, "dumped")
        session.write_tty(f"\x1b]777;dump:{path}\x07".encode())
        text = wait_for_file(path, "rxvt-unicode's dump of its screen").split("\n")
        found = re.fullmatch(r"cursor (\d+),(\d+)", text[-2] if len(text) > 1 else "")
        if not found:
            raise UnreadableScreen("rxvt-unicode's dump has no cursor")
        lines, cols = session.size()
        return screen_from_rows(text[:-2], lines, cols, (int(found.group(1)), int(found.group(2))))


class St(Emulator):
    name = "st"
    binary = "st"
    package = "stterm"
    reader = "print"
    # st copies everything written to its -o file until ESC [ 4 i; its cursor
    # colour is palette entry 256.
    prelude = b"\x1b[4i\x1b]4;256;" + CURSOR_HEX.encode() + b"\x07"

    def command(self, session, argv):
        return ["st", "-f", f"{FONT}:size={FONT_SIZE}", "-g", f"{session.cols}x{session.rows}",
                "-o", os.path.join(session.dir, "st.io"), "-e", *argv]

    def dump(self, session):
        path = os.path.join(session.dir, "st.io")
        lines, cols = session.size()
        before = os.path.getsize(path)
        session.write_tty(b"\x1b[i")

        def whole():
            with open(path, "rb") as io:
                io.seek(before)
                got = io.read()
            return got if got.count(b"\n") >= lines else None

        text = wait_for(whole, "st's print of its screen").decode("utf-8", errors="replace")
        cursor = screen_reading.cursor_cell(session.picture(), session.atlas().grid)
        return screen_from_rows(text.split("\n"), lines, cols, cursor)


class Mlterm(Emulator):
    name = "mlterm"
    binary = "mlterm"
    package = "mlterm"

    def configure(self, session):
        write_file(os.path.join(session.home, ".mlterm", "main"), "\n".join([
            f"cursor_bg_color = {CURSOR_HEX}", "scrollbar_mode = none", ""]))
        # Its own keys (Ctrl+F1 to F4, Shift+F1 to F7: new windows and split
        # screens; Shift+Up, Shift+PgUp: its scroll-back mode) left to the program.
        write_file(os.path.join(session.home, ".mlterm", "key"), "".join(
            f"UNUSED={function}\n" for function in (
                "OPEN_SCREEN", "OPEN_PTY", "NEW_PTY", "NEXT_PTY", "PREV_PTY", "HSPLIT_SCREEN", "VSPLIT_SCREEN",
                "NEXT_SCREEN", "PREV_SCREEN", "CLOSE_SCREEN", "HEXPAND_SCREEN", "VEXPAND_SCREEN", "PAGE_UP",
                "PAGE_DOWN", "SCROLL_UP", "SCROLL_DOWN", "EXT_KBD")))

    def command(self, session, argv):
        return ["mlterm", "-g", f"{session.cols}x{session.rows}", "-e", *argv]


class Zutty(Emulator):
    name = "zutty"
    binary = "zutty"
    package = "zutty"

    def command(self, session, argv):
        return ["zutty", "-quiet", "-font", "DejaVuSansMono", "-fontsize", str(FONT_SIZE + 3), "-geometry",
                f"{session.cols}x{session.rows}", "-cr", CURSOR_HEX[1:], "-e", *argv]


class Tmux(Emulator):
    name = "tmux"
    binary = "tmux"
    package = "tmux"
    reader = "capture-pane"
    needs_atlas = False

    def binaries(self):
        return ["/usr/bin/tmux", "/usr/bin/xterm"]

    def command(self, session, argv):
        write_file(os.path.join(session.dir, "tmux.conf"), "set -g status off\nset -sg escape-time 0\n"
                   # Ctrl+B, its prefix, left to the program.
                   "set -g prefix None\n")
        inner = ["tmux", "-f", os.path.join(session.dir, "tmux.conf"), "-S", os.path.join(session.dir, "tmux.socket"),
                 "new-session", *argv]
        return Xterm().command(session, inner)

    def stop(self, session):
        self.tmux(session, "kill-server")

    def tmux(self, session, *args):
        return subprocess.run(["tmux", "-S", os.path.join(session.dir, "tmux.socket"), *args], capture_output=True,
                              text=True, env=session.env).stdout

    def dump(self, session):
        rows = self.tmux(session, "capture-pane", "-p").split("\n")
        x, y, height, width = (int(v) for v in
                               self.tmux(session, "display", "-p", "#{cursor_x} #{cursor_y} #{pane_height} "
                                         "#{pane_width}").split())
        return screen_from_rows(rows, height, width, (y, x))


class GnuScreen(Emulator):
    name = "screen"
    binary = "screen"
    package = "screen"
    reader = "hardcopy"
    needs_atlas = False

    def binaries(self):
        return ["/usr/bin/screen", "/usr/bin/xterm"]

    def command(self, session, argv):
        write_file(os.path.join(session.dir, "screenrc"), "startup_message off\nvbell off\nmaptimeout 0\n"
                   # No pause for its own messages (hardcopy and info write one).
                   "msgwait 0\nmsgminwait 0\n"
                   # Ctrl+A, its command key, left to the program: Ctrl+^ instead.
                   "escape ^^^^\n")
        inner = ["screen", "-c", os.path.join(session.dir, "screenrc"), "-S", self.session_name(session), *argv]
        return Xterm().command(session, inner)

    def stop(self, session):
        subprocess.run(["screen", "-S", self.session_name(session), "-X", "quit"], capture_output=True,
                       env={**session.env, "SCREENDIR": session.screen_dir}, timeout=10)

    def session_name(self, session):
        return "console80-" + os.path.basename(session.dir)

    def dump(self, session):
        path = os.path.join(session.dir, "hardcopy")
        env = {**session.env, "SCREENDIR": session.screen_dir}
        lines, _ = session.size()

        def whole():  # screen writes every row of the window, each with its line end
            try:
                with open(path, "rb") as copy:
                    text = copy.read()
            except FileNotFoundError:
                return None
            return text if text.count(b"\n") >= lines else None

        subprocess.run(["screen", "-S", self.session_name(session), "-X", "hardcopy", path], env=env,
                       capture_output=True)
        rows = wait_for(whole, "screen's hardcopy").decode("utf-8", errors="replace").split("\n")
        os.unlink(path)
        info = subprocess.run(["screen", "-S", self.session_name(session), "-Q", "info"], env=env,
                              capture_output=True, text=True).stdout
        found = re.search(r"\((\d+),(\d+)\)/\((\d+),(\d+)\)", info)
        if not found:
            raise UnreadableScreen("screen -Q info said " + info)
        x, y, width, height = (int(v) for v in found.groups())
        return screen_from_rows(rows, height, width, (y - 1, x - 1))


ALL = [Xterm(), Vte(), Kitty(), Konsole(), Alacritty(), Urxvt(), St(), Mlterm(), Zutty(), Tmux(), GnuScreen()]


def by_name(name):
    for emulator in ALL:
        if emulator.name == name:
            return emulator
    raise KeyError(name)
