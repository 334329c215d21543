#!/usr/bin/env python3
"""Writes each 32-bit image of an .ico file as a PNG named after its size: 16x16.png, ...

usage: icon_pngs.py ICON OUTPUT_DIR
"""
import struct
import sys
import zlib
from pathlib import Path


def png(width, height, rgba_rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + row for row in rgba_rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def images(data):
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    if kind != 1:
        raise ValueError("not an icon file")
    for index in range(count):
        _, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * index)
        image = data[offset:offset + size]
        if image.startswith(b"\x89PNG"):
            width, height = struct.unpack_from(">II", image, 16)
            yield width, height, image
            continue
        header_size, width, double_height, _, bits = struct.unpack_from("<IiiHH", image, 0)
        if bits != 32:
            continue
        height = double_height // 2
        pixels = image[header_size:header_size + width * height * 4]
        rows = []
        for y in range(height - 1, -1, -1):  # bottom-up
            row = bytearray()
            for x in range(width):
                b, g, r, a = pixels[(y * width + x) * 4:(y * width + x) * 4 + 4]
                row += bytes((r, g, b, a))
            rows.append(bytes(row))
        yield width, height, png(width, height, rows)


def main():
    icon, out = Path(sys.argv[1]), Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    written = 0
    for width, height, data in images(icon.read_bytes()):
        (out / f"{width}x{height}.png").write_bytes(data)
        written += 1
    if written == 0:
        sys.exit(f"{icon}: no 32-bit image in it")


if __name__ == "__main__":
    main()
