#!/usr/bin/env python3
"""Checks that each icon fills its square canvas.

    icon_extent.py PNG...

For every 8-bit RGBA PNG given, finds the box around its opaque pixels
(alpha above a quarter) and fails when that box spans less than 80 % of the
canvas's width or height, or when the canvas is not square: a desktop shows
an icon at the size of its canvas, so a drawing that leaves most of it empty
looks smaller than its neighbours. Pure Python (zlib only).
"""
import struct
import sys
import zlib

MIN_SHARE = 0.8
OPAQUE = 64


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_rgba(path):
    """Returns (width, height, rows of bytes, 4 bytes a pixel)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if header is None:
        raise ValueError("no IHDR chunk")
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type != 6 or interlace != 0:
        raise ValueError("not an 8-bit RGBA PNG without interlacing")
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            predictor = (0, left, up, (left + up) // 2, paeth(left, up, corner))[kind]
            line[i] = (line[i] + predictor) & 0xFF
        rows.append(line)
        previous = line
    return width, height, rows


def opaque_box(width, height, rows):
    xs = [x for row in rows for x in range(width) if row[x * 4 + 3] > OPAQUE]
    ys = [y for y, row in enumerate(rows) if any(row[x * 4 + 3] > OPAQUE for x in range(width))]
    if not xs:
        return None
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def problem(path):
    try:
        width, height, rows = read_rgba(path)
    except (OSError, ValueError, zlib.error) as error:
        return str(error)
    if width != height:
        return "the canvas is %dx%d, not square" % (width, height)
    box = opaque_box(width, height, rows)
    if box is None:
        return "nothing opaque on the %dx%d canvas" % (width, height)
    _, _, box_width, box_height = box
    if box_width < MIN_SHARE * width or box_height < MIN_SHARE * height:
        return "the drawing is %dx%d on a %dx%d canvas (under %d %% of a side)" % (
            box_width, box_height, width, height, MIN_SHARE * 100)
    return None


def main(paths):
    if not paths:
        print("usage: icon_extent.py PNG...", file=sys.stderr)
        return 2
    failures = 0
    for path in paths:
        found = problem(path)
        if found:
            print("FAIL: %s: %s" % (path, found), file=sys.stderr)
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
