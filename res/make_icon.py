#!/usr/bin/env python3
"""Draws the Pelmorin application icon and writes res/Pelmorin.ico (48, 32 and 16 pixels, each in 16
colours, 256 colours and 24-bit colour). Standard library only: run it again after changing the picture."""

import math
import os
import struct
import sys

# The picture: a small display module (a circuit board with pins and a screen) showing a landscape
# in big, visible pixels, which is what the tool makes images into. Every colour comes with the one
# of the sixteen standard colours that stands in for it in the 4-bit images.
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)

VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

BOARD = ((27, 110, 80), TEAL)
BOARD_EDGE = ((14, 70, 50), BLACK)
BOARD_LIGHT = ((60, 150, 112), TEAL)
PIN = ((222, 184, 64), SILVER)
SCREEN = ((16, 20, 24), BLACK)
SKY_TOP = (30, 80, 180)
SKY_BOTTOM = (124, 200, 240)
SUN = ((255, 214, 40), YELLOW)
HILL_FAR = ((40, 128, 64), GREEN)
HILL_NEAR = ((72, 176, 56), LIME)

# In the 4-bit images the dark gap between two screen pixels takes a darker standard colour.
DARKER = {BLUE: NAVY, AQUA: TEAL, YELLOW: OLIVE, LIME: GREEN, GREEN: BLACK}

# The screen's picture, the same at every size; only the size of its pixels changes.
# "." sky, "o" sun, "f" far hill, "g" near hill.
CONTENT = [
    "............",
    "........oo..",
    ".......oooo.",
    "..f....oooo.",
    ".fff....oo..",
    "fffff....ggg",
    "ffffgggggggg",
    "gggggggggggg",
]
CONTENT_W, CONTENT_H = len(CONTENT[0]), len(CONTENT)
SKY_ROWS = 6

# Per icon size: board rectangle (x0, y0, x1, y1, corner radius), screen origin, pixel pitch,
# whether a pixel leaves a dark gap to its neighbours, and the pins (x positions, y, width, height).
LAYOUTS = {
    48: dict(board=(1, 5, 47, 44, 4), screen=(6, 14), pitch=3, gap=True, pins=(range(10, 40, 5), 8, 3, 3)),
    32: dict(board=(0, 3, 32, 30, 3), screen=(4, 10), pitch=2, gap=False, pins=(range(7, 27, 4), 5, 2, 2)),
    16: dict(board=(0, 2, 16, 14, 1), screen=(2, 4), pitch=1, gap=False, pins=None),
}


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def content_colour(cx, cy):
    """Colour of one big pixel of the landscape on the screen."""
    kind = CONTENT[cy][cx]
    if kind == "o":
        return SUN
    if kind == "f":
        return HILL_FAR
    if kind == "g":
        return HILL_NEAR
    return (mix(SKY_TOP, SKY_BOTTOM, min(cy / (SKY_ROWS - 1), 1.0)), BLUE)


def inside_rounded(x, y, rect):
    x0, y0, x1, y1, r = rect
    if not (x0 <= x < x1 and y0 <= y < y1):
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def draw(size):
    """Rows of (true colour, standard colour index) or None for transparent, top row first."""
    layout = LAYOUTS[size]
    pixels = [[None] * size for _ in range(size)]
    x0, y0, x1, y1, r = layout["board"]
    for y in range(size):
        for x in range(size):
            # Sample the pixel centre so the rounded corners come out symmetric.
            if not inside_rounded(x + 0.5, y + 0.5, layout["board"]):
                continue
            edge = not all(inside_rounded(x + 0.5 + dx, y + 0.5 + dy, layout["board"])
                           for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)))
            if edge:
                pixels[y][x] = BOARD_EDGE
            elif y == y0 + 1:
                pixels[y][x] = BOARD_LIGHT
            else:
                pixels[y][x] = BOARD

    if layout["pins"]:
        xs, py, pw, ph = layout["pins"]
        for px in xs:
            for y in range(py, py + ph):
                for x in range(px, px + pw):
                    pixels[y][x] = PIN

    sx, sy = layout["screen"]
    pitch = layout["pitch"]
    width, height = CONTENT_W * pitch, CONTENT_H * pitch
    # A one-pixel dark bezel around the screen where there is room for it.
    bezel = 1 if size >= 32 else 0
    for y in range(sy - bezel, sy + height + bezel):
        for x in range(sx - bezel, sx + width + bezel):
            pixels[y][x] = SCREEN
    for cy in range(CONTENT_H):
        for cx in range(CONTENT_W):
            colour, standard = content_colour(cx, cy)
            gap_colour = (mix(colour, SCREEN[0], 0.55), DARKER[standard])
            for dy in range(pitch):
                for dx in range(pitch):
                    gap = layout["gap"] and (dx == pitch - 1 or dy == pitch - 1)
                    pixels[sy + cy * pitch + dy][sx + cx * pitch + dx] = gap_colour if gap else (colour, standard)
    return pixels


def row_bytes(bits_per_row):
    return (bits_per_row + 31) // 32 * 4


def dib(pixels, bits):
    """One icon image: BITMAPINFOHEADER, palette, colour rows and the transparency mask, bottom row first."""
    size = len(pixels)
    opaque = [c[0] for row in pixels for c in row if c is not None]
    if bits == 4:
        palette = VGA16
    elif bits == 8:
        palette = sorted(set(opaque))
        if len(palette) > 256:
            sys.exit("the picture has more than 256 colours")
        palette += [(0, 0, 0)] * (256 - len(palette))
    else:
        palette = []

    colour_stride = row_bytes(size * bits)
    mask_stride = row_bytes(size)
    colour_rows = bytearray()
    mask_rows = bytearray()
    for row in reversed(pixels):
        line = bytearray(colour_stride)
        mask = bytearray(mask_stride)
        for x, c in enumerate(row):
            if c is None:
                mask[x // 8] |= 0x80 >> (x % 8)
                continue  # transparent: colour 0, mask bit set
            true_colour, standard = c
            if bits == 24:
                line[x * 3:x * 3 + 3] = bytes((true_colour[2], true_colour[1], true_colour[0]))
            elif bits == 8:
                line[x] = palette.index(true_colour)
            else:
                line[x // 2] |= standard << (4 if x % 2 == 0 else 0)
        colour_rows += line
        mask_rows += mask

    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(colour_rows) + len(mask_rows), 0, 0,
                         len(palette), 0)
    colours = b"".join(bytes((c[2], c[1], c[0], 0)) for c in palette)
    return header + colours + bytes(colour_rows) + bytes(mask_rows)


def main():
    images = []
    for size in (48, 32, 16):
        pixels = draw(size)
        for bits in (4, 8, 24):
            images.append((size, bits, dib(pixels, bits)))

    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, bits, data in images:
        colour_count = 16 if bits == 4 else 0
        out += struct.pack("<BBBBHHII", size, size, colour_count, 0, 1, bits, len(data), offset)
        offset += len(data)
    for _, _, data in images:
        out += data

    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Pelmorin.ico")
    with open(target, "wb") as f:
        f.write(out)
    print(f"wrote {target}: {len(images)} images, {len(out)} bytes")


if __name__ == "__main__":
    main()
