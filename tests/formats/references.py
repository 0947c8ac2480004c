#!/usr/bin/python3
"""The display libraries' formats against outside references: Pillow's L, 1, 1;R and 1;I modes,
netpbm's PBM and XBM, and pixman's r5g6b5, r3g3b2 and x4r4g4b4 conversions.

    tests/formats/references.py PELMORIN_CLI

Random pictures (a fixed seed) go through pelmorin-cli and through each reference; every byte must
agree. Exit status 0 when all do, 1 otherwise.
"""
import ctypes
import os
import random
import re
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from tally import Tally, run_cli  # noqa: E402

CLI = sys.argv[1]
tally = Tally('references')


def pelmorin(args, source, size):
    return run_cli(CLI, '--size', '%dx%d' % size, *args, source, '-').stdout


def expect(what, ours, theirs):
    tally.check(ours == theirs, '%s: pelmorin-cli gives %s..., the reference %s...' % (what, ours[:16].hex(), theirs[:16].hex()))


def picture(size, seed):
    rng = random.Random(seed)
    image = Image.new('RGB', size)
    image.putdata([(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(size[0] * size[1])])
    return image


# pixman's formats: PIXMAN_FORMAT(bpp, type, a, r, g, b), type 2 being ARGB.
def pixman_format(bpp, a, r, g, b):
    return bpp << 24 | 2 << 16 | a << 12 | r << 8 | g << 4 | b


pixman = ctypes.CDLL('libpixman-1.so.0')
pixman.pixman_image_create_bits.restype = ctypes.c_void_p
pixman.pixman_image_create_bits.argtypes = [ctypes.c_uint32, ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
pixman.pixman_image_composite.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p] + [ctypes.c_int16] * 6 + [ctypes.c_uint16] * 2
pixman.pixman_image_unref.argtypes = [ctypes.c_void_p]


def pixman_convert(image, bpp, r, g, b):
    """The picture, opaque, composited (SRC) into a pixman image of that format: its rows of words."""
    width, height = image.size
    source = bytearray()
    for red, green, blue in image.getdata():
        source += bytes((blue, green, red, 255))  # a8r8g8b8 words, low byte first
    word = bpp // 8
    stride = (width * word + 3) // 4 * 4  # pixman rows are whole 32-bit words
    src_bits = (ctypes.c_uint8 * len(source)).from_buffer(source)
    dst_bits = (ctypes.c_uint8 * (stride * height))()
    src = pixman.pixman_image_create_bits(pixman_format(32, 8, 8, 8, 8), width, height, src_bits, width * 4)
    dst = pixman.pixman_image_create_bits(pixman_format(bpp, 0, r, g, b), width, height, dst_bits, stride)
    pixman.pixman_image_composite(1, src, None, dst, 0, 0, 0, 0, 0, 0, width, height)  # PIXMAN_OP_SRC
    pixman.pixman_image_unref(src)
    pixman.pixman_image_unref(dst)
    raw = bytes(dst_bits)
    return b''.join(raw[y * stride:y * stride + width * word] for y in range(height))


def netpbm(program_args, data):
    return subprocess.run(program_args, input=data, capture_output=True, check=True).stdout


def main():
    with tempfile.TemporaryDirectory() as folder:
        for index, size in enumerate([(13, 11), (16, 9), (120, 32)]):
            image = picture(size, index)
            source = os.path.join(folder, 'picture%d.png' % index)
            image.save(source)
            name = '%dx%d' % size

            # Grey level and mono: Pillow's L is Y = (19595 R + 38470 G + 7471 B + 32768) >> 16,
            # and its 1 without dithering is lit from 128.
            grey = image.convert('L')
            expect('gray8 ' + name, pelmorin(['-f', 'gray8'], source, size), grey.tobytes())
            mono = grey.convert('1', dither=Image.Dither.NONE)
            expect('mono ' + name, pelmorin(['-f', 'mono'], source, size), mono.tobytes('raw', '1'))
            expect('mono lsb ' + name, pelmorin(['-f', 'mono', '--bit-order', 'lsb'], source, size), mono.tobytes('raw', '1;R'))
            expect('mono invert ' + name, pelmorin(['-f', 'mono', '--invert'], source, size), mono.tobytes('raw', '1;I'))

            # netpbm: a PBM's raster has 1 for black, rows high bit first; XBM the same, low bit first.
            pgm = b'P5 %d %d 255\n' % size + grey.tobytes()
            pbm = netpbm(['pgmtopbm', '-threshold', '-value', '0.5'], pgm)
            raster = pbm[len(pbm) - ((size[0] + 7) // 8) * size[1]:]
            expect('mono invert (pgmtopbm) ' + name, pelmorin(['-f', 'mono', '--invert'], source, size), raster)
            xbm = netpbm(['pbmtoxbm'], pbm).decode()
            xbm_bytes = bytes(int(h, 16) for h in re.findall(r'0x([0-9a-fA-F]{2})\b', xbm))
            expect('mono invert lsb (pbmtoxbm) ' + name,
                   pelmorin(['-f', 'mono', '--invert', '--bit-order', 'lsb'], source, size), xbm_bytes)

            # pixman's conversions keep each channel's top bits, as the named formats do.
            expect('rgb565 (pixman r5g6b5) ' + name, pelmorin(['-f', 'rgb565'], source, size), pixman_convert(image, 16, 5, 6, 5))
            expect('rgb332 (pixman r3g3b2) ' + name, pelmorin(['-f', 'rgb332'], source, size), pixman_convert(image, 8, 3, 3, 2))
            expect('rgb444 (pixman x4r4g4b4) ' + name, pelmorin(['-f', 'rgb444'], source, size), pixman_convert(image, 16, 4, 4, 4))
            expect('rgb888 (Pillow RGB) ' + name, pelmorin(['-f', 'rgb888'], source, size), image.tobytes())

    return tally.report()


sys.exit(main())
