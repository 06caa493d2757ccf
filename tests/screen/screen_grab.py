"""The X display as the screen tests see it: its size, a top-level window found by its caption,
that window's place on the screen, and grabs of the whole screen (xwd) read as pixels.

Needs: xwd (x11-apps), xwininfo and xprop (x11-utils).
"""

import re
import struct
import subprocess
import sys
import time
import zlib


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, check=False).stdout


def wait_for(what, check, seconds=20.0, interval=0.1):
    """Calls `check` until it gives something true and gives that; ends the test when
    `seconds` have passed without it."""
    deadline = time.monotonic() + seconds
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            sys.exit(f"FAIL: timed out waiting for {what}")
        time.sleep(interval)


def screen_size():
    info = run("xwininfo", "-root")
    width = int(re.search(r"Width: (\d+)", info).group(1))
    height = int(re.search(r"Height: (\d+)", info).group(1))
    return width, height


def find_window(title):
    match = re.search(r"^\s*(0x[0-9a-f]+) \"" + re.escape(title) + r"\": \(\"",
                      run("xwininfo", "-root", "-tree"), re.MULTILINE)
    return match.group(1) if match else None


def client_geometry(window):
    """Left, top (on the screen), width and height of the window's client area."""
    info = run("xwininfo", "-id", window)
    values = [int(re.search(pattern + r":\s+(-?\d+)", info).group(1))
              for pattern in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
    return tuple(values)


def frame_extents(window):
    match = re.search(r"= (\d+), (\d+), (\d+), (\d+)", run("xprop", "-id", window, "_NET_FRAME_EXTENTS"))
    return tuple(int(v) for v in match.groups()) if match else (0, 0, 0, 0)


class Grab:
    """A grab of the root window as xwd writes it: three or four bytes a pixel, least
    significant first, with red, green and blue masks."""

    def __init__(self, data):
        header = struct.unpack(">25I", data[:100])
        (header_size, _, pixmap_format, _, width, height, _, byte_order, _, _, _,
         bits_per_pixel, bytes_per_line, _, red_mask, green_mask, blue_mask, _, _, colours,
         *_) = header
        if (pixmap_format, byte_order) != (2, 0) or bits_per_pixel not in (24, 32) or \
                bytes_per_line < width * bits_per_pixel // 8 or \
                (red_mask, green_mask, blue_mask) != (0xFF0000, 0xFF00, 0xFF):
            sys.exit(f"FAIL: grab format not handled: {header}")
        start = header_size + colours * 12
        self.width, self.height, self.stride = width, height, bytes_per_line
        self.depth = bits_per_pixel // 8
        self.pixels = data[start:start + height * bytes_per_line]

    def points_of(self, colour):
        red, green, blue = colour
        pattern = re.compile(re.escape(bytes([blue, green, red])))
        points = []
        for match in pattern.finditer(self.pixels):
            row, place = divmod(match.start(), self.stride)
            if place % self.depth == 0 and place < self.width * self.depth:
                points.append((place // self.depth, row))
        return points

    def runs_of(self, colour, left, top, right, bottom):
        """For each row from top to bottom (inclusive), the runs of pixels of exactly that
        colour between the columns left and right (inclusive), as (first, last) columns."""
        red, green, blue = colour
        pixel = re.escape(bytes([blue, green, red])) + b"." * (self.depth - 3)
        pattern = re.compile(b"(?:" + pixel + b")+", re.DOTALL)
        left, right = max(left, 0), min(right, self.width - 1)
        rows = []
        for y in range(max(top, 0), min(bottom, self.height - 1) + 1):
            start = y * self.stride + left * self.depth
            line = self.pixels[start:y * self.stride + (right + 1) * self.depth]
            runs = []
            position = 0
            while (match := pattern.search(line, position)) is not None:
                if match.start() % self.depth:
                    # The colour's bytes seen across two pixels: look again from the next pixel.
                    position = match.start() + self.depth - match.start() % self.depth
                    continue
                first = left + match.start() // self.depth
                runs.append((first, first + (match.end() - match.start()) // self.depth - 1))
                position = match.end()
            rows.append(runs)
        return rows

    def save_png(self, path):
        rows = []
        for y in range(self.height):
            line = self.pixels[y * self.stride:y * self.stride + self.width * self.depth]
            rgb = bytearray(self.width * 3)
            step = self.depth
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::step], line[1::step], line[0::step]
            rows.append(b"\x00" + bytes(rgb))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + \
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            out.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 6)))
            out.write(chunk(b"IEND", b""))


def grab_screen():
    return Grab(subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout)
