#!/usr/bin/python3
"""Animated GIFs with --frames against an outside reference: ImageMagick's -coalesce, which composes
every frame on the logical screen as browsers do.

    tests/frames/references.py PELMORIN_CLI

GIFs are written here byte by byte (each disposal method, transparency across frames, frames larger
than the screen or partly off it, interlacing, zero delays, one frame), converted by pelmorin-cli to
argb8888 and rgb888, and compared pixel for pixel with ImageMagick's frames: the alpha everywhere and
the colour where a pixel is opaque; for rgb888, the reference over the screen's background colour.
The delays are checked against the GIF's own. Exit status 0 when all agree, 1 otherwise.
"""
import os
import random
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from tally import Tally, run_cli  # noqa: E402

CLI = sys.argv[1]
MAGICK = '/usr/bin/convert'
tally = Tally('frames references')


def lzw(indices):
    """GIF image data for 8-bit indices: a clear code before every 254 codes keeps every code 9 bits
    wide, so no dictionary is needed (valid LZW, only not compressed)."""
    codes, bits, width = [], 0, 0
    for i, index in enumerate(indices):
        if i % 254 == 0:
            codes.append(256)
        codes.append(index)
    codes.append(257)
    value = 0
    out = bytearray()
    for code in codes:
        value |= code << bits
        bits += 9
        while bits >= 8:
            out.append(value & 0xFF)
            value >>= 8
            bits -= 8
    if bits:
        out.append(value & 0xFF)
    blocks = bytearray([8])
    for start in range(0, len(out), 255):
        piece = out[start:start + 255]
        blocks += bytes([len(piece)]) + piece
    return bytes(blocks + b'\0')


def interlaced(rows):
    order = list(range(0, len(rows), 8)) + list(range(4, len(rows), 8)) + list(range(2, len(rows), 4)) + list(range(1, len(rows), 2))
    return [rows[y] for y in order]


def gif(width, height, palette, background, frames):
    """frames: dicts with left, top, width, height, rows (lists of indices), and optionally disposal,
    delay (hundredths), transparent (index), interlace, palette (a local table)."""
    def table(colours):
        colours = list(colours) + [(0, 0, 0)] * (256 - len(colours))
        return b''.join(bytes(c) for c in colours)
    data = bytearray(b'GIF89a' + struct.pack('<HHBBB', width, height, 0xF7, background, 0) + table(palette))
    data += b'!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00'
    for f in frames:
        transparent = f.get('transparent')
        flags = f.get('disposal', 0) << 2 | (1 if transparent is not None else 0)
        data += b'!\xf9\x04' + struct.pack('<BHB', flags, f.get('delay', 0), transparent or 0) + b'\0'
        local = f.get('palette')
        packed = (0x87 if local else 0) | (0x40 if f.get('interlace') else 0)
        data += b',' + struct.pack('<HHHHB', f['left'], f['top'], f['width'], f['height'], packed)
        if local:
            data += table(local)
        rows = interlaced(f['rows']) if f.get('interlace') else f['rows']
        data += lzw([i for row in rows for i in row])
    return bytes(data + b';')


def noise(rng, width, height, colours):
    return [[rng.randrange(colours) for _ in range(width)] for _ in range(height)]


def reference(path, width, height):
    """ImageMagick's coalesced frames as RGBA bytes, and its delays in hundredths."""
    run = subprocess.run([MAGICK, path, '-coalesce', '-depth', '8', 'rgba:-'], capture_output=True, check=True)
    size = width * height * 4
    frames = [run.stdout[i:i + size] for i in range(0, len(run.stdout), size)]
    delays = subprocess.run(['/usr/bin/identify', '-format', '%T\n', path], capture_output=True, check=True, text=True)
    return frames, [int(d) for d in delays.stdout.split()]


def pelmorin(path, size, fmt, extra=()):
    return run_cli(CLI, '--frames', '--size', '%dx%d' % size, '-f', fmt, *extra, path, '-').stdout


def delays_of(path, size):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, 'd.c')
        subprocess.run([CLI, '--frames', '--size', '%dx%d' % size, '--c-array', '--c-name', 'd', path, source], check=True)
        text = open(source).read()
    body = text.split('d_DELAYS_MS[D_FRAMES] = {')[1].split('}')[0]
    return [int(v) for v in body.replace(',', ' ').split()]


def expect(what, ok, detail=''):
    tally.check(ok, '%s %s' % (what, detail))


def compare(name, data, width, height, palette, background):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, name + '.gif')
        with open(path, 'wb') as out:
            out.write(data)
        theirs, delays = reference(path, width, height)
        size = (width, height)
        frame_bytes = width * height * 4
        argb = pelmorin(path, size, 'argb8888')
        rgb = pelmorin(path, size, 'rgb888')
        expect(name + ': frame count', len(argb) == frame_bytes * len(theirs) and len(rgb) == width * height * 3 * len(theirs),
               '(%d frames in the reference, %d bytes ours)' % (len(theirs), len(argb)))
        back = palette[background]
        for n, frame in enumerate(theirs):
            ours = argb[n * frame_bytes:(n + 1) * frame_bytes]
            ours_rgb = rgb[n * width * height * 3:(n + 1) * width * height * 3]
            bad_alpha = bad_colour = bad_rgb = 0
            for p in range(width * height):
                r, g, b, a = frame[4 * p:4 * p + 4]
                ob, og, orr, oa = ours[4 * p:4 * p + 4]
                bad_alpha += oa != a
                bad_colour += a == 255 and (orr, og, ob) != (r, g, b)
                # Without alpha, a transparent pixel over nothing shows the screen's background.
                shown = (r, g, b) if a == 255 else back
                bad_rgb += tuple(ours_rgb[3 * p:3 * p + 3]) != shown
            expect('%s: frame %d' % (name, n), bad_alpha == 0 and bad_colour == 0 and bad_rgb == 0,
                   '(%d pixels of other alpha, %d of other colour, %d differ in rgb888)' % (bad_alpha, bad_colour, bad_rgb))
        expect(name + ': delays', delays_of(path, size) == [d * 10 for d in delays], str(delays))


def main():
    rng = random.Random(23)
    palette = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(256)]
    W, H = 24, 16

    def full(**extra):
        return dict(left=0, top=0, width=W, height=H, rows=noise(rng, W, H, 256), **extra)

    def patch(left, top, width, height, **extra):
        return dict(left=left, top=top, width=width, height=height, rows=noise(rng, width, height, 256), **extra)

    def holes(frame, index):
        """Makes about a third of a frame's pixels the transparent index."""
        frame['rows'] = [[index if rng.random() < 0.35 else v for v in row] for row in frame['rows']]
        frame['transparent'] = index
        return frame

    cases = {}
    for disposal in range(4):
        cases['disposal-%d' % disposal] = [
            full(delay=5),
            patch(3, 2, 10, 8, disposal=disposal, delay=10),
            holes(patch(6, 4, 12, 9, disposal=disposal, delay=0), 7),
            patch(1, 1, 5, 5, delay=3),
        ]
    cases['transparency-across-frames'] = [holes(full(), 9), holes(full(disposal=1), 9), holes(full(disposal=2), 4),
                                           holes(patch(2, 2, 8, 8, disposal=3), 4), holes(full(), 200)]
    cases['first-frame-transparent'] = [holes(patch(4, 3, 10, 6), 0), patch(0, 0, 3, 3)]
    cases['frame-larger-than-screen'] = [patch(0, 0, W + 9, H + 5), holes(patch(0, 0, W + 3, H + 2, disposal=2), 1), patch(2, 2, 3, 3)]
    cases['frames-partly-off-screen'] = [full(), patch(W - 5, H - 4, 12, 9, disposal=2), patch(W - 8, 3, 20, 4, disposal=3), patch(1, H - 2, 6, 6)]
    cases['interlaced'] = [full(interlace=True), holes(patch(2, 1, 13, 11, interlace=True), 3)]
    cases['zero-delays'] = [full(delay=0), patch(1, 1, 4, 4, delay=0)]
    cases['local-palettes'] = [full(palette=palette[::-1]), holes(patch(5, 5, 7, 7, palette=palette[128:] + palette[:128]), 2)]
    cases['one-frame'] = [full(delay=65535)]
    for name, frames in cases.items():
        compare(name, gif(W, H, palette, 17, frames), W, H, palette, 17)

    return tally.report()


sys.exit(main())
