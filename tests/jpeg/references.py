#!/usr/bin/python3
"""JPEGs whatever their markers against an outside reference: Pillow's decoding.

    tests/jpeg/references.py PELMORIN_CLI

Pillow writes JFIF colour and grey JPEGs and an Adobe CMYK one (Adobe's marker, no JFIF marker),
ImageMagick an Adobe YCCK one. From the JFIF files this test makes others by replacing the APP0
segment: with an Exif APP1 (as cameras write), with an Adobe APP14, or with nothing (the tables
right after the start marker). pelmorin-cli converts each to rgb888, whose bytes must be Pillow's
RGB pixels exactly, and to the default 16-bit and 18-bit raw files, whose words are worked out
here from Pillow's pixels by the manual page's formulas. Exit status 0 when all agree, 1 otherwise.
"""
import os
import random
import struct
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from tally import Tally  # noqa: E402

CLI = sys.argv[1]
MAGICK = '/usr/bin/convert'
SIZE = (45, 23)  # partial 16 x 16 blocks on both edges
EXIF = b'Exif\0\0' + b'MM\0\x2a\0\0\0\x08' + b'\0\0' + b'\0\0\0\0'  # a TIFF header, an empty directory
ADOBE_YCC = b'Adobe\0\x64\0\0\0\0\x01'  # version 100, transform 1: YCbCr
tally = Tally('jpeg references')
check = tally.check


def picture():
    """Smooth ramps with blocks of random colours on them, so that every channel varies."""
    rng = random.Random(7)
    w, h = SIZE
    image = Image.new('RGB', SIZE)
    pixels = image.load()
    blocks = {(bx, by): tuple(rng.randrange(256) for _ in range(3)) for bx in range(0, w, 9) for by in range(0, h, 7)}
    for y in range(h):
        for x in range(w):
            if (x // 9 + y // 7) % 2:
                pixels[x, y] = blocks[(x // 9 * 9, y // 7 * 7)]
            else:
                pixels[x, y] = (x * 255 // (w - 1), y * 255 // (h - 1), (x + y) * 4 % 256)
    return image


def segments(jpeg):
    """(offset, end) of each marker segment between the start marker and the first scan."""
    at, found = 2, []
    while jpeg[at] == 0xFF and jpeg[at + 1] != 0xDA:
        end = at + 2 + struct.unpack('>H', jpeg[at + 2:at + 4])[0]
        found.append((at, end))
        at = end
    return found


def replace_app0(jpeg, marker=None, payload=b''):
    """The JFIF file with its APP0 segment replaced by another (marker code and payload) or removed."""
    at, end = segments(jpeg)[0]
    assert jpeg[at:at + 2] == b'\xff\xe0' and jpeg[at + 4:at + 9] == b'JFIF\0', 'no JFIF APP0 first'
    other = b'' if marker is None else bytes([0xFF, marker]) + struct.pack('>H', len(payload) + 2) + payload
    return jpeg[:at] + other + jpeg[end:]


def sources(folder):
    """Name, path and the code of the marker that must follow the start marker."""
    made = []

    def keep(name, data, first):
        path = os.path.join(folder, name)
        with open(path, 'wb') as f:
            f.write(data)
        made.append((name, path, first))

    def pillow(image, **options):
        path = os.path.join(folder, 'pillow.jpg')
        image.save(path, quality=90, **options)
        with open(path, 'rb') as f:
            return f.read()

    colour = picture()
    jfif = pillow(colour)
    keep('jfif.jpg', jfif, 0xE0)
    keep('exif.jpg', replace_app0(jfif, 0xE1, EXIF), 0xE1)
    keep('no-app-marker.jpg', replace_app0(jfif), 0xDB)
    keep('adobe-ycbcr.jpg', replace_app0(jfif, 0xEE, ADOBE_YCC), 0xEE)
    keep('exif-grey-progressive.jpg', replace_app0(pillow(colour.convert('L'), progressive=True), 0xE1, EXIF), 0xE1)
    # Inks that darken every colour: a black of 60 under the colours' complements.
    r, g, b = [band.point(lambda v: 255 - v) for band in colour.split()]
    cmyk = Image.merge('CMYK', (r, g, b, Image.new('L', SIZE, 60)))
    keep('adobe-cmyk.jpg', pillow(cmyk), 0xEE)
    tiff = os.path.join(folder, 'cmyk.tif')
    cmyk.save(tiff)
    ycck = os.path.join(folder, 'ycck.jpg')
    subprocess.run([MAGICK, tiff, '-define', 'jpeg:colorspace=5', '-quality', '90', ycck], check=True)
    with open(ycck, 'rb') as f:
        keep('adobe-ycck.jpg', f.read(), 0xEE)
    return made


def words(rgb, fmt):
    """The 16- or 18-bit raw file of rgb (Pillow's bytes, top row first): each channel's level
    floor(c x top / 255) in its field, the always-set bit, bottom row first, low byte first."""
    w, h = SIZE
    out = bytearray()
    for y in reversed(range(h)):
        for x in range(w):
            r, g, b = rgb[3 * (y * w + x):3 * (y * w + x) + 3]
            if fmt == '16':
                out += struct.pack('<H', (r * 31 // 255) << 11 | (g * 63 // 255) << 5 | (b * 31 // 255) | 1 << 5)
            else:
                out += struct.pack('<I', (r * 63 // 255) << 12 | (g * 63 // 255) << 6 | (b * 63 // 255) | 1)
    return bytes(out)


def convert(path, *args):
    run = subprocess.run([CLI, '--size', '%dx%d' % SIZE, *args, path, '-'], capture_output=True, check=False)
    if not check(run.returncode == 0, '%s %s: pelmorin-cli refused it: %s' % (os.path.basename(path), ' '.join(args),
                                                                             run.stderr.decode().strip())):
        return None
    return run.stdout


def main():
    with tempfile.TemporaryDirectory() as folder:
        for name, path, first in sources(folder):
            with open(path, 'rb') as f:
                head = f.read(4)
            check(head == bytes([0xFF, 0xD8, 0xFF, first]), '%s: starts %s, not with marker %02X' % (name, head.hex(), first))
            reference = Image.open(path)
            if 'ycck' in name:
                check(reference.info.get('adobe_transform') == 2, '%s: ImageMagick wrote no YCCK' % name)
            rgb = reference.convert('RGB').tobytes()
            ours = convert(path, '-f', 'rgb888')
            if ours is not None and not check(ours == rgb, '%s: rgb888 differs from Pillow\'s pixels' % name):
                wrong = sum(a != b for a, b in zip(ours, rgb))
                tally.add_to_last(' (%d of %d bytes, most by %d)' % (wrong, len(rgb), max(abs(a - b) for a, b in zip(ours, rgb))))
            for fmt, args in (('16', []), ('18', ['-f', '18'])):
                ours = convert(path, *args)
                if ours is not None:
                    check(ours == words(rgb, fmt), '%s: the %s-bit file differs from the words of Pillow\'s pixels' % (name, fmt))
    return tally.report()


if __name__ == '__main__':
    sys.exit(main())
