"""An X display of the harness's own (Xvfb), its windows, keys and pictures.

Each display is started with -displayfd, so that several runs on one machine
never take one another's number, and ends with the harness. Keys go through
XTEST (xdotool without --window), as a keyboard's do: terminals ignore the
synthetic events that XSendEvent makes.
"""
import os
import struct
import subprocess
import time
import zlib


class Display:
    def __init__(self, width=1600, height=1200):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as reader:
            while not number.endswith(b"\n"):
                chunk = reader.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb ended before it named its display")
                number += chunk
        self.name = ":" + number.decode().strip()

    def close(self):
        self.server.terminate()
        try:
            self.server.wait(5)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()

    def env(self):
        return {"DISPLAY": self.name}

    def xdotool(self, *args, check=True):
        done = subprocess.run(["xdotool", *args], env={**os.environ, **self.env()}, capture_output=True,
                              text=True)
        if check and done.returncode != 0:
            raise RuntimeError(f"xdotool {' '.join(args)}: {done.stderr.strip()}")
        return done.stdout

    def windows_of(self, pid):
        found = self.xdotool("search", "--onlyvisible", "--pid", str(pid), check=False).split()
        return [int(window) for window in found]

    def visible_windows(self):
        found = self.xdotool("search", "--onlyvisible", "--name", "", check=False).split()
        return [int(window) for window in found]

    def geometry(self, window):
        """(x, y, width, height) of the window, from xdotool's shell form."""
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", str(window)).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value) if value.lstrip("-").isdigit() else value
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", str(window), check=False)

    def resize(self, window, width, height):
        self.xdotool("windowsize", str(window), str(width), str(height))

    def keys(self, *names, delay_ms=2):
        if names:
            self.xdotool("key", "--clearmodifiers", "--delay", str(delay_ms), *names)

    def type(self, text, delay_ms=2):
        if text:
            self.xdotool("type", "--clearmodifiers", "--delay", str(delay_ms), "--", text)

    def capture(self, window):
        done = subprocess.run(["xwd", "-silent", "-id", str(window)], env={**os.environ, **self.env()},
                              capture_output=True)
        if done.returncode != 0:
            raise RuntimeError("xwd: " + done.stderr.decode(errors="replace").strip())
        return Picture.from_xwd(done.stdout)


class Picture:
    """A window's pixels, 4 bytes (blue, green, red, 0) a pixel, row after row."""

    def __init__(self, width, height, pixels, line):
        self.width = width
        self.height = height
        self.pixels = pixels
        self.line = line

    @staticmethod
    def from_xwd(data):
        header = struct.unpack(">25I", data[:100])
        header_size, version = header[0], header[1]
        if version != 7:
            raise RuntimeError(f"an XWD file of version {version}")
        width, height = header[4], header[5]
        byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
        colours = header[19]
        if bits_per_pixel != 32 or byte_order != 0:
            raise RuntimeError(f"an XWD picture of {bits_per_pixel} bits a pixel, byte order {byte_order}")
        start = header_size + colours * 12
        pixels = bytearray(data[start : start + bytes_per_line * height])
        pixels[3::4] = bytes(len(pixels) // 4)  # the pad byte of a 24-bit pixel
        return Picture(width, height, bytes(pixels), bytes_per_line)

    def save_png(self, path):
        """The picture as a PNG file, for a person to look at when a reading fails."""
        rows = b"".join(b"\0" + bytes(self.pixels[y * self.line + x * 4 + 2 - c]
                                        for x in range(self.width) for c in range(3))
                        for y in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                      + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))

    def region(self, x, y, width, height):
        return b"".join(self.pixels[(y + dy) * self.line + x * 4 : (y + dy) * self.line + (x + width) * 4]
                        for dy in range(height))

    def bounds_of(self, colour):
        """The smallest (left, top, right, bottom) holding every pixel of the
        colour (red, green, blue), or None."""
        red, green, blue = colour
        pattern = bytes([blue, green, red, 0])
        left = top = right = bottom = None
        for y in range(self.height):
            row = self.pixels[y * self.line : y * self.line + self.width * 4]
            first = row.find(pattern)
            while first >= 0 and first % 4:
                first = row.find(pattern, first + 1)
            if first < 0:
                continue
            last = row.rfind(pattern)
            while last >= 0 and last % 4:
                last = row.rfind(pattern, 0, last + 3)
            top = y if top is None else top
            bottom = y
            left = first // 4 if left is None else min(left, first // 4)
            right = last // 4 if right is None else max(right, last // 4)
        return None if top is None else (left, top, right, bottom)


def wait_for(condition, what, timeout=10.0, every=0.01):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError("gave up waiting for " + what)
        time.sleep(every)
