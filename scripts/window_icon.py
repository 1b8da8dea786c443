#!/usr/bin/env python3
"""Writes the window's icon: a 256 by 256 RGBA PNG, made with the standard library alone."""
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pixel(x, y):
    # A dark rounded square with a rainbow of five stripes across its lower half.
    inside = min(x, 255 - x, y, 255 - y) >= 8
    corner = 40
    for cx, cy in ((corner, corner), (255 - corner, corner), (corner, 255 - corner),
                   (255 - corner, 255 - corner)):
        if (x < corner or x > 255 - corner) and (y < corner or y > 255 - corner):
            if (x - cx) ** 2 + (y - cy) ** 2 > (corner - 8) ** 2:
                inside = False
    if not inside:
        return (0, 0, 0, 0)
    stripes = [(230, 60, 60), (240, 150, 40), (240, 220, 60), (80, 200, 90), (70, 140, 230)]
    band = (x + y - 200) // 22
    if 0 <= band < len(stripes) and y > 96:
        return stripes[band] + (255,)
    return (24, 26, 40, 255)


def main(path):
    rows = b"".join(b"\x00" + bytes(v for x in range(256) for v in pixel(x, y)) for y in range(256))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", 256, 256, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1])
