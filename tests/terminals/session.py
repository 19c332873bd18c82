"""One program run in one terminal emulator on the harness's own display.

The terminal starts a small shell wrapper that notes the program's process id
and writes the terminal's prelude, then becomes the program. The harness then
knows the program's terminal (its standard input's pty), reads its size, writes
to it as a program would (a terminal's dump is asked for that way, never
through the program's input), and sees when the program sleeps in a read of
it.
"""
import fcntl
import os
import shlex
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time

import screen_reading
from xdisplay import wait_for

READ_CALL = {"x86_64": 0, "aarch64": 63, "i686": 3}.get(os.uname().machine, 0)


class Session:
    def __init__(self, emulator, display, argv, cols=80, rows=25, env=None, atlas=None):
        self.emulator = emulator
        self.display = display
        self.cols = cols
        self.rows = rows
        self.dir = tempfile.mkdtemp(prefix=f"console80-{emulator.name}-")
        self.home = os.path.join(self.dir, "home")
        self.screen_dir = os.path.join(self.dir, "screens")
        os.makedirs(self.home)
        os.makedirs(self.screen_dir, mode=0o700)
        self._atlas = atlas
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "LANG": "C.UTF-8",
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": self.dir, "SCREENDIR": self.screen_dir, "NO_AT_BRIDGE": "1",
            "LIBGL_ALWAYS_SOFTWARE": "1", **display.env(), **(env or {})}
        emulator.configure(self)
        wrapper = os.path.join(self.dir, "start")
        with open(wrapper, "w") as script:
            # A terminal may start its program before its window has its size
            # (VTE does, and may change it once more): the program starts only
            # once the harness has seen the window and its size hold.
            script.write("#!/bin/sh\n"
                         f"echo $$ > {shlex.quote(self.dir)}/pid.part && mv {shlex.quote(self.dir)}/pid.part "
                         f"{shlex.quote(self.dir)}/pid\n"
                         f"tries=0; while [ ! -e {shlex.quote(self.dir)}/go ] && [ $tries -lt 1000 ]; do "
                         "sleep 0.01; tries=$((tries + 1)); done\n"
                         f"printf '%s' {shlex.quote(emulator.prelude.decode())}\n"
                         'exec "$@"\n')
        os.chmod(wrapper, 0o755)
        command = emulator.command(self, [wrapper, *argv])
        self.log = open(os.path.join(self.dir, "terminal.log"), "wb")
        self.process = subprocess.Popen(command, env=self.env, stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            pid_path = os.path.join(self.dir, "pid")
            wait_for(lambda: os.path.exists(pid_path) or self.process.poll() is not None,
                     f"{emulator.name} to start its program", 30)
            if self.process.poll() is not None and not os.path.exists(pid_path):
                raise RuntimeError(f"{emulator.name} ended at once: {self.log_text()}")
            with open(pid_path) as noted:
                self.pid = int(noted.read())
            self.tty = wait_for(self._tty, "the program's terminal")
            self.window = wait_for(self._window, f"{emulator.name}'s window", 30)
            self.display.focus(self.window)
            wait_for(lambda: self._size_holds(rows, cols), f"{emulator.name} to take the size {cols}x{rows}")
            open(os.path.join(self.dir, "go"), "w").close()
        except Exception:
            self.close()
            raise

    def log_text(self):
        self.log.flush()
        with open(os.path.join(self.dir, "terminal.log"), errors="replace") as log:
            return log.read()[-2000:]

    def _tty(self):
        try:
            path = os.readlink(f"/proc/{self.pid}/fd/0")
        except OSError:
            return None
        return path if path.startswith("/dev/pts/") else None

    def _window(self):
        width, height = self.display_size()
        best = None
        for window in self.display.visible_windows():
            try:
                _, _, w, h = self.display.geometry(window)
            except RuntimeError:
                continue
            if (w, h) == (width, height) or w < 100 or h < 60:
                continue
            if best is None or w * h > best[0]:
                best = (w * h, window)
        return best[1] if best else None

    def display_size(self):
        return 1600, 1200

    def close(self):
        try:
            self.emulator.stop(self)
        except (OSError, subprocess.SubprocessError):
            pass
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(5)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(self.process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.process.wait()
        pid = getattr(self, "pid", None)
        if pid:
            try:
                os.kill(pid, signal.SIGKILL)  # a program that tmux or screen kept alive
            except ProcessLookupError:
                pass
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    # The program's terminal, from the outside.
    def size(self):
        fd = os.open(self.tty, os.O_RDONLY | os.O_NOCTTY)
        try:
            rows, cols, _, _ = struct.unpack("HHHH", fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 8))
        finally:
            os.close(fd)
        return rows, cols

    def write_tty(self, data):
        fd = os.open(self.tty, os.O_WRONLY | os.O_NOCTTY)
        try:
            os.write(fd, data)
        finally:
            os.close(fd)

    def blocked_in_read(self):
        """The program sleeps in read(2) of its terminal, with no signal pending."""
        try:
            with open(f"/proc/{self.pid}/syscall") as call:
                words = call.read().split()
            with open(f"/proc/{self.pid}/stat") as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
            with open(f"/proc/{self.pid}/status") as status:
                pending = [line.split()[1] for line in status if line.startswith(("SigPnd:", "ShdPnd:"))]
        except (OSError, IndexError):
            return False
        if not words or not words[0].isdigit() or int(words[0]) != READ_CALL or state != "S":
            return False
        try:
            fd = int(words[1], 16)
            return os.readlink(f"/proc/{self.pid}/fd/{fd}") == self.tty and all(int(p, 16) == 0 for p in pending)
        except (OSError, ValueError):
            return False

    def stopped(self):
        """The program is stopped (by SIGSTOP)."""
        try:
            with open(f"/proc/{self.pid}/stat") as stat:
                return stat.read().rsplit(")", 1)[1].split()[0] == "T"
        except (OSError, IndexError):
            return False

    def bytes_read(self):
        """Every byte the program has read so far (its rchar): a key has reached
        it once this has grown by the key's bytes."""
        try:
            with open(f"/proc/{self.pid}/io") as io:
                for line in io:
                    if line.startswith("rchar:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return -1

    def alive(self):
        return os.path.exists(f"/proc/{self.pid}")

    # The window.
    def picture(self):
        return self.display.capture(self.window)

    def keep_picture(self, what):
        """The window's picture saved where a failed run leaves what it saw."""
        folder = os.environ.get("CONSOLE80_TERMINAL_ARTIFACTS", tempfile.gettempdir())
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, f"{self.emulator.name}-{what}-{os.getpid()}.png")
        self.picture().save_png(path)
        return path

    def atlas(self):
        if self._atlas is None:
            raise RuntimeError(f"{self.emulator.name}: no atlas learnt")
        return self._atlas

    def screen(self):
        dumped = self.emulator.dump(self)
        if dumped is not None:
            return dumped
        lines, cols = self.size()
        return self.atlas().read(self.picture(), lines, cols)

    def settled_screen(self, timeout=10.0):
        """The screen once the program sleeps in a read and two readings agree.
        A picture taken midway through a redraw may not read: it is taken again,
        as is one without the cursor, which the editor never hides: a terminal
        that renders with OpenGL (zutty) on a loaded machine can show its window
        black for a while."""
        last = None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.blocked_in_read():
                try:
                    shown = self.screen()
                    now = shown.render() if shown.cursor else screen_reading.UnreadableScreen("no cursor")
                except screen_reading.UnreadableScreen as fault:
                    now = fault
                if isinstance(now, str) and now == last and self.blocked_in_read():
                    return now
                last = now
            time.sleep(0.02)
        picture = self.keep_picture("unsettled")
        raise TimeoutError(f"{self.emulator.name}: the program never settled in a read (the window: {picture}); "
                           f"the last reading:\n{last}")

    def _size_holds(self, rows, cols):
        """The size and the window stay as they are for a while: a toolkit that
        takes the window back to a size of its own does so at once."""
        geometry = self.display.geometry(self.window)
        deadline = time.monotonic() + 0.2
        while time.monotonic() < deadline:
            if self.size() != (rows, cols) or self.display.geometry(self.window) != geometry:
                return False
            time.sleep(0.02)
        return True

    def resize(self, cols, rows):
        """Resizes the window until the terminal's size is cols x rows."""
        grid = self._atlas.grid if self._atlas else None
        _, _, width, height = self.display.geometry(self.window)
        now_rows, now_cols = self.size()
        cell_w = grid.cell_width if grid else max(1, width // max(now_cols, 1))
        cell_h = grid.cell_height if grid else max(1, height // max(now_rows, 1))
        target_w = width + (cols - now_cols) * cell_w
        target_h = height + (rows - now_rows) * cell_h
        for _ in range(6):
            self.display.resize(self.window, target_w, target_h)
            try:
                wait_for(lambda: self.size() != (now_rows, now_cols) or self.size() == (rows, cols),
                         "the new size", 3)
            except TimeoutError:
                pass
            got_rows, got_cols = self.size()
            if (got_rows, got_cols) == (rows, cols) and self._size_holds(rows, cols):
                return
            got_rows, got_cols = self.size()
            target_w += (cols - got_cols) * cell_w
            target_h += (rows - got_rows) * cell_h
            now_rows, now_cols = got_rows, got_cols
        raise RuntimeError(f"{self.emulator.name} would not take the size {cols}x{rows}: it has {self.size()}")
