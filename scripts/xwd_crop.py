#!/usr/bin/env python3
"""Cuts a rectangle out of an X screen dump (XWD) and writes it as PNG.

    xwd_crop.py SCREEN.xwd X Y WIDTH HEIGHT OUT.png

Reads the ZPixmap dumps of 24 and 32 bits a pixel that `Xvfb -fbdir` keeps
and `xwd` writes. Pure Python (zlib only), like make_bitmaps.py, whose PNG
writer it uses.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_bitmaps import write_png  # noqa: E402

HEADER_FIELDS = 25
XWD_VERSION = 7
Z_PIXMAP = 2


def channel(word, mask):
    shift = (mask & -mask).bit_length() - 1
    return (word & mask) >> shift


def crop(data, left, top, width, height):
    order = ">" if struct.unpack(">I", data[4:8])[0] == XWD_VERSION else "<"
    fields = struct.unpack(order + "%dI" % HEADER_FIELDS, data[:HEADER_FIELDS * 4])
    (header_size, version, pixmap_format, _, screen_width, screen_height, _, byte_order, _, _, _,
     bits_per_pixel, bytes_per_line, _, red_mask, green_mask, blue_mask, _, _, colours) = fields[:20]
    if version != XWD_VERSION or pixmap_format != Z_PIXMAP or bits_per_pixel not in (24, 32):
        raise ValueError("not a 24- or 32-bit ZPixmap XWD file")
    if left < 0 or top < 0 or left + width > screen_width or top + height > screen_height:
        raise ValueError("%dx%d+%d+%d is not inside the %dx%d screen" %
                         (width, height, left, top, screen_width, screen_height))
    pixels = header_size + colours * 12
    step = bits_per_pixel // 8
    word_order = "<" if byte_order == 0 else ">"
    rows = []
    for y in range(top, top + height):
        row = []
        start = pixels + y * bytes_per_line
        for x in range(left, left + width):
            raw = data[start + x * step:start + x * step + step]
            if step == 3:
                raw = raw + b"\0" if word_order == "<" else b"\0" + raw
            (word,) = struct.unpack(word_order + "I", raw)
            row.append((channel(word, red_mask), channel(word, green_mask),
                        channel(word, blue_mask), 255))
        rows.append(row)
    return rows


def main(args):
    if len(args) != 6:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    source, out = args[0], args[5]
    left, top, width, height = (int(a) for a in args[1:5])
    with open(source, "rb") as f:
        data = f.read()
    write_png(out, width, height, crop(data, left, top, width, height))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
