#!/usr/bin/env python3
"""Draws the lamp bitmaps, the not-responding sign and the program icon.

Run from anywhere. Writes, next to resources.qrc, the lamps at 16x16 and at
twice that as "name@2x.png" (the window picks the sharper one on a
high-density screen), the warning sign at 16x16 and 32x32, the window icon
at 32x32 and 64x64; and into
packaging/icons/ the desktop icon as SVG and as PNG in the sizes the hicolor
theme lists. Every image has a transparent background, so it sits on any
dialog colour and greys cleanly when its control is disabled.

Pure Python (zlib only), so the images can be regenerated without any
graphics package. Shapes are described once in their own units and drawn at
each size by supersampling, so every size is sharp rather than scaled.
"""
import math
import os
import struct
import zlib

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(TOP, "configurator", "resources")
PACKAGING_ICONS = os.path.join(TOP, "packaging", "icons")
SAMPLES = 4
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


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
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def render(size, units, colour_at):
    """Draws a size x size image of a picture `units` wide.

    colour_at(x, y) gives the (r, g, b, a) of the picture at a point in its own
    units (a = 0 outside it). Each pixel averages SAMPLES x SAMPLES points,
    weighted by their opacity, so edges are smooth and the background stays
    transparent.
    """
    scale = units / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            for i in range(SAMPLES):
                for j in range(SAMPLES):
                    x = (px + (i + 0.5) / SAMPLES) * scale
                    y = (py + (j + 0.5) / SAMPLES) * scale
                    cr, cg, cb, ca = colour_at(x, y)
                    r += cr * ca
                    g += cg * ca
                    b += cb * ca
                    a += ca
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                alpha = a / (SAMPLES * SAMPLES)
                row.append((round(r / a), round(g / a), round(b / a), round(alpha * 255)))
        rows.append(row)
    return rows


# The lamp: a round lamp with a dark rim and a small highlight, 16 units wide.
LAMP_UNITS = 16
LAMP_CENTRE, LAMP_RADIUS, LAMP_RIM = 8.0, 6.5, 1.0
LAMP_RIM_COLOUR = (64, 64, 64)


def lamp_colour(colour):
    def colour_at(x, y):
        d = math.hypot(x - LAMP_CENTRE, y - LAMP_CENTRE)
        if d > LAMP_RADIUS:
            return (0, 0, 0, 0)
        if d > LAMP_RADIUS - LAMP_RIM:
            return LAMP_RIM_COLOUR + (1.0,)
        # Lit from the top left.
        shine = max(0.0, 1.0 - math.hypot(x - (LAMP_CENTRE - 2.0), y - (LAMP_CENTRE - 2.0)) / 3.0) * 0.6
        return mix(colour, (255, 255, 255), shine) + (1.0,)
    return colour_at


# The icon: the front of a switch filling its square canvas, two rows of four
# ports with their link lamps, 32 units wide. Each part is (left, top, width,
# height, corner radius) and a colour; later parts are drawn over earlier ones.
ICON_UNITS = 32
ICON_PARTS = [((1, 1, 30, 30, 4), (20, 40, 90)),    # case edge
              ((2, 2, 28, 28, 3), (40, 80, 160))]   # front panel
for _row_top in (4, 17):
    for _k in range(4):
        _left = 5 + _k * 6
        ICON_PARTS.append(((_left + 1, _row_top, 2, 2, 0), (0, 230, 0)))   # link lamp
        ICON_PARTS.append(((_left, _row_top + 4, 4, 6, 0), (20, 20, 20)))  # port


def inside_rounded(x, y, left, top, width, height, radius):
    if not (left <= x < left + width and top <= y < top + height):
        return False
    # Distance into the nearest corner's square, if the point is in one.
    cx = min(max(x, left + radius), left + width - radius)
    cy = min(max(y, top + radius), top + height - radius)
    return math.hypot(x - cx, y - cy) <= radius


def icon_colour_at(x, y):
    colour = (0, 0, 0, 0)
    for shape, rgb in ICON_PARTS:
        if inside_rounded(x, y, *shape):
            colour = rgb + (1.0,)
    return colour


def icon_svg():
    rects = "\n".join(
        '  <rect x="%d" y="%d" width="%d" height="%d" rx="%d" fill="#%02x%02x%02x"/>' % (s + c)
        for s, c in ICON_PARTS)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '%s\n</svg>\n' % (ICON_UNITS, ICON_UNITS, ICON_UNITS, ICON_UNITS, rects))


# The warning sign before "The switch is not responding": a yellow triangle
# with a dark rim and a dark exclamation mark, 16 units wide.
WARNING_UNITS = 16
WARNING_TOP, WARNING_BOTTOM, WARNING_HALF_WIDTH, WARNING_RIM = 1.0, 15.0, 7.5, 1.0


def warning_colour_at(x, y):
    if not WARNING_TOP <= y <= WARNING_BOTTOM:
        return (0, 0, 0, 0)
    half = WARNING_HALF_WIDTH * (y - WARNING_TOP) / (WARNING_BOTTOM - WARNING_TOP)
    offset = abs(x - 8.0)
    if offset > half:
        return (0, 0, 0, 0)
    if offset > half - WARNING_RIM * 1.4 or y > WARNING_BOTTOM - WARNING_RIM:
        return (90, 70, 0, 1.0)
    if abs(x - 8.0) < 0.9 and (5.0 <= y <= 10.5 or 11.8 <= y <= 13.4):
        return (30, 30, 30, 1.0)
    return (250, 200, 20, 1.0)


def main():
    for name, colour in (("lamp_yellow", (255, 255, 0)), ("lamp_black", (0, 0, 0)),
                         ("lamp_green", (0, 255, 0))):
        for suffix, size in (("", 16), ("@2x", 32)):
            write_png(os.path.join(RESOURCES, name + suffix + ".png"), size, size,
                      render(size, LAMP_UNITS, lamp_colour(colour)))
    for suffix, size in (("", 32), ("@2x", 64)):
        write_png(os.path.join(RESOURCES, "program_icon" + suffix + ".png"), size, size,
                  render(size, ICON_UNITS, icon_colour_at))
    for suffix, size in (("", 16), ("@2x", 32)):
        write_png(os.path.join(RESOURCES, "warning_icon" + suffix + ".png"), size, size,
                  render(size, WARNING_UNITS, warning_colour_at))

    os.makedirs(PACKAGING_ICONS, exist_ok=True)
    with open(os.path.join(PACKAGING_ICONS, "icon.svg"), "w", encoding="utf-8") as f:
        f.write(icon_svg())
    for size in ICON_SIZES:
        write_png(os.path.join(PACKAGING_ICONS, "icon-%d.png" % size), size, size,
                  render(size, ICON_UNITS, icon_colour_at))


if __name__ == "__main__":
    main()
