#!/usr/bin/env python3
"""Draws Parvix's icon and writes it as a multi-size Windows icon file.

The picture: eight bits (two columns of four green dots) on a dark tile, a cyan arrow, and
the one byte they make (a green block as tall as the column of bits). Each size is drawn from
the same shapes with 4x4 supersampling, so the small sizes stay crisp without hand-tuned
pixels. The entries up to 64 pixels are 32-bit BGRA bitmaps with their AND mask, which every
Windows version understands; the 256-pixel one, which Explorer and the taskbar take at high
DPI, is a PNG image, as Windows stores that size, and a quarter of a bitmap's bytes. The Linux
program's reader, toolkit/icon_file.cpp, reads both kinds.

Usage: make_icon.py [OUTPUT]   (default: code.ico beside this script). Standard library only.
"""

import struct
import sys
import zlib
from pathlib import Path

SIZES = (16, 24, 32, 48, 64, 256)
PNG_FROM = 256  # this size and larger are stored as PNG
SUPERSAMPLE = 4

TILE = (0x10, 0x16, 0x1E)
TILE_EDGE = (0x1F, 0x4A, 0x44)
BITS = (0x40, 0xFF, 0x00)
ARROW = (0x33, 0xFF, 0xE9)
BYTE = (0x52, 0xFF, 0x33)


def inside_rounded_rect(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def colour_at(x, y):
    """The colour of the picture at (x, y) in the unit square, or None where it is clear."""
    if not inside_rounded_rect(x, y, 0.02, 0.02, 0.98, 0.98, 0.18):
        return None
    # The eight bits: two columns of four dots.
    for column in range(2):
        for row in range(4):
            cx = 0.17 + column * 0.13
            cy = 0.23 + row * 0.18
            if (x - cx) ** 2 + (y - cy) ** 2 <= 0.052 ** 2:
                return BITS
    # The arrow: a shaft and a head pointing right.
    if 0.41 <= x <= 0.60 and 0.455 <= y <= 0.545:
        return ARROW
    if inside_triangle(x, y, (0.57, 0.33), (0.74, 0.50), (0.57, 0.67)):
        return ARROW
    # The byte: one block as tall as the column of bits.
    if inside_rounded_rect(x, y, 0.77, 0.18, 0.90, 0.82, 0.03):
        return BYTE
    if not inside_rounded_rect(x, y, 0.06, 0.06, 0.94, 0.94, 0.15):
        return TILE_EDGE
    return TILE


def render(size):
    """Rows of (r, g, b, a), top row first."""
    rows = []
    samples = SUPERSAMPLE * SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            red = green = blue = covered = 0
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    x = (px + (sx + 0.5) / SUPERSAMPLE) / size
                    y = (py + (sy + 0.5) / SUPERSAMPLE) / size
                    colour = colour_at(x, y)
                    if colour is not None:
                        red += colour[0]
                        green += colour[1]
                        blue += colour[2]
                        covered += 1
            if covered == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((red // covered, green // covered, blue // covered,
                            round(255 * covered / samples)))
        rows.append(row)
    return rows


def dib_entry(size):
    """A BITMAPINFOHEADER, the BGRA pixels bottom-up, then the 1-bit AND mask bottom-up."""
    rows = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for red, green, blue, alpha in row:
            pixels += bytes((blue, green, red, alpha))
    mask_stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for px, (_, _, _, alpha) in enumerate(row):
            if alpha == 0:
                line[px // 8] |= 0x80 >> (px % 8)
        mask += line
    return header + bytes(pixels) + bytes(mask)


def png_entry(size):
    """The picture as a PNG image: 8-bit RGBA, not interlaced."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in render(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon_file(sizes):
    images = [png_entry(size) if size >= PNG_FROM else dib_entry(size) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, image in zip(sizes, images):
        # The directory writes 256 as 0.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32,
                               len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(images)


def main(argv):
    output = Path(argv[1]) if len(argv) > 1 else Path(__file__).with_name("code.ico")
    output.write_bytes(icon_file(SIZES))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
