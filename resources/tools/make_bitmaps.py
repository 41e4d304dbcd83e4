#!/usr/bin/env python3
"""Draws the lamp bitmaps and the program icon as PNG files.

Run from anywhere: writes next to resources.qrc. Pure Python (zlib only), so
the images can be regenerated without any graphics package.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)
DIALOG_GREY = (240, 240, 240)


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def coverage(x, y, cx, cy, r, samples=4):
    """Share of the pixel (x, y) inside the circle, by supersampling."""
    inside = 0
    for i in range(samples):
        for j in range(samples):
            px = x + (i + 0.5) / samples
            py = y + (j + 0.5) / samples
            if (px - cx) ** 2 + (py - cy) ** 2 <= r * r:
                inside += 1
    return inside / (samples * samples)


def lamp(colour):
    """A 16x16 round lamp with a dark rim and a small highlight on grey."""
    size, c, r = 16, 8.0, 6.5
    rim = (64, 64, 64)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            outer = coverage(x, y, c, c, r)
            inner = coverage(x, y, c, c, r - 1.0)
            # Lit from the top left.
            d = math.hypot(x + 0.5 - (c - 2.0), y + 0.5 - (c - 2.0))
            shine = max(0.0, 1.0 - d / 3.0) * 0.6
            body = mix(colour, (255, 255, 255), shine)
            px = mix(rim, body, inner)
            px = mix(DIALOG_GREY, px, outer)
            row.append(px + (255,))
        rows.append(row)
    return rows


def icon():
    """32x32: a switch front with a row of port lamps, transparent around."""
    size = 32
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            px = (0, 0, 0, 0)
            if 2 <= x < 30 and 8 <= y < 24:
                edge = x in (2, 29) or y in (8, 23)
                px = (20, 40, 90, 255) if edge else (40, 80, 160, 255)
                # Four ports, each with a green link lamp above it.
                for k in range(4):
                    left = 5 + k * 6
                    if left <= x < left + 4 and 15 <= y < 21:
                        px = (20, 20, 20, 255)
                    if left + 1 <= x < left + 3 and 11 <= y < 13:
                        px = (0, 230, 0, 255)
            row.append(px)
        rows.append(row)
    return rows


def main():
    for name, colour in (("lamp_yellow", (255, 255, 0)), ("lamp_black", (0, 0, 0)),
                         ("lamp_green", (0, 255, 0))):
        write_png(os.path.join(OUT, name + ".png"), 16, 16, lamp(colour))
    write_png(os.path.join(OUT, "program_icon.png"), 32, 32, icon())


if __name__ == "__main__":
    main()
