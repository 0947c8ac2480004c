#!/usr/bin/env python3
"""Draws the example's two pictures, logo.png (120 x 32) and battery.png (24 x 12), as plain RGB PNGs."""
import struct
import zlib
from pathlib import Path


def write_png(path, width, height, pixel):
    """pixel(x, y) gives (r, g, b); rows are stored top first, each with the Sub filter."""
    rows = b""
    for y in range(height):
        line = bytes(channel for x in range(width) for channel in pixel(x, y))
        rows += b"\1" + bytes((line[i] - (line[i - 3] if i >= 3 else 0)) & 0xFF for i in range(len(line)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                     + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def logo(x, y):
    # A white frame around a sunset gradient, with a dark bar through the middle.
    if x in (0, 119) or y in (0, 31):
        return (255, 255, 255)
    if 12 <= y <= 19 and 20 <= x <= 99:
        return (16, 24, 48)
    return (255 - x * 2, 64 + y * 5, x * 2)


def battery(x, y):
    # An outline with a knob on the right, three quarters charged.
    if x >= 22:
        return (200, 200, 200) if 4 <= y <= 7 else (0, 0, 0)
    if x in (0, 21) or y in (0, 11):
        return (200, 200, 200)
    return (40, 220, 60) if 2 <= x <= 15 and 2 <= y <= 9 else (0, 0, 0)


here = Path(__file__).resolve().parent
write_png(here / "logo.png", 120, 32, logo)
write_png(here / "battery.png", 24, 12, battery)
