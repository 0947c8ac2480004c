#!/usr/bin/python3
"""--compress against outside decoders: every format and method, plain blocks and LVGL 9 images.

    tests/compress/references.py PELMORIN_CLI

Each image is converted twice, without and with --compress. The compressed file's block is checked
field by field and decoded here: RLE by LVGL's rules (written from its description: a control byte
with bit 7 set, then (ctrl & 0x7F) literal units; else one unit repeated ctrl times), LZ4 by the lz4
library's own block decoder (python3-lz4). The decoded bytes must be the uncompressed file's, and
reading the compressed file back with --from-raw must make it again and show the same pixels. RLE is also held to be
no longer than a greedy encoder's. Then C arrays of blocks are compiled with the decoder that
--write-decoder writes and decoded on this machine. Exit status 0 when all agree, 1 otherwise.
"""
import os
import random
import struct
import subprocess
import sys
import tempfile

import lz4.block
from PIL import Image

from lvgl_rle import greedy_rle_length, rle_decode

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from tally import Tally, run_cli  # noqa: E402

CLI = sys.argv[1]
tally = Tally('compress references')
check = tally.check

# The RLE unit of each format: ceil(bits a pixel / 8) of the pixel as the file stores it (a 6-6-6
# value fills a 4-byte word; rgb565a8's planes are one stream of 2-byte units, as LVGL has it).
UNITS = {'16': 2, '18': 4, 'rgb565': 2, 'rgb444': 2, 'rgb332': 1, 'rgb666': 3, 'rgb888': 3, 'argb8888': 4,
         'argb8565': 3, 'rgb565a8': 2, 'gray8': 1, 'gray4': 1, 'gray2': 1, 'mono': 1}
LVGL9 = ['rgb565', 'rgb565a8', 'rgb888', 'argb8888', 'gray8', 'mono', 'gray2', 'gray4']
METHODS = {'rle': 1, 'lz4': 2}


def run(*args):
    return run_cli(CLI, *args)


def images(folder):
    """Name, path and size: a UI-like picture with alpha, one colour, noise, and an odd size whose
    rgb565a8 data ends in half a unit."""
    rng = random.Random(24)
    made = []

    def save(name, image):
        path = os.path.join(folder, name + '.png')
        image.save(path)
        made.append((name, path, f'{image.width}x{image.height}'))

    ui = Image.new('RGBA', (120, 32), (0, 0, 0, 0))
    for x in range(120):
        for y in range(32):
            if 4 <= y < 28 and 10 <= x < 110:
                ui.putpixel((x, y), (x * 2, 40, 200 - x, 255))
            elif (x // 6 + y // 6) % 2 == 0:
                ui.putpixel((x, y), (255, 255, 255, 128))
    save('ui', ui)
    save('flat', Image.new('RGBA', (120, 32), (10, 200, 30, 255)))
    noise = Image.new('RGBA', (120, 32))
    noise.putdata([tuple(rng.randrange(256) for _ in range(4)) for _ in range(120 * 32)])
    save('noise', noise)
    odd = Image.new('RGBA', (15, 3))
    odd.putdata([(rng.randrange(2) * 255, 0, 0, 255) for _ in range(45)])
    save('odd', odd)
    return made


def check_block(label, block, data, method, unit):
    """The block's fields, its payload decoded here, and for RLE its length beside a greedy one's."""
    if not check(len(block) >= 12, f'{label}: {len(block)} bytes, no block header'):
        return
    found, compressed, decompressed = struct.unpack('<III', block[:12])
    payload = block[12:]
    check(found == METHODS[method], f'{label}: method {found}')
    check(compressed == len(payload), f'{label}: compressed_size {compressed}, payload {len(payload)}')
    check(decompressed == len(data), f'{label}: decompressed_size {decompressed}, data {len(data)}')
    if method == 'rle':
        decoded = rle_decode(payload, unit, len(data))
        check(decoded == data, f'{label}: RLE decodes to other bytes as LVGL decodes into the data\'s room (unit {unit})')
        check(len(payload) <= greedy_rle_length(data, unit),
              f'{label}: RLE {len(payload)} bytes, longer than greedy {greedy_rle_length(data, unit)}')
    else:
        try:
            decoded = lz4.block.decompress(payload, uncompressed_size=len(data))
        except lz4.block.LZ4BlockError as error:
            decoded = str(error).encode()
        check(decoded == data, f'{label}: LZ4 decodes to other bytes')


def main():
    with tempfile.TemporaryDirectory() as folder:
        for name, path, size in images(folder):
            for fmt, unit in UNITS.items():
                for lvgl in ([None, '9'] if fmt in LVGL9 else [None]):
                    shape = ['--size', size, '-f', fmt] + (['--lvgl', lvgl] if lvgl else [])
                    # Opaque formats take the picture over a background.
                    blend = [] if fmt in ('argb8888', 'argb8565', 'rgb565a8') else ['--background', '203040']
                    plain = os.path.join(folder, 'plain')
                    run(*shape, *blend, path, plain)
                    with open(plain, 'rb') as f:
                        expected = f.read()
                    for method in METHODS:
                        label = f'{name} -f {fmt}{" --lvgl " + lvgl if lvgl else ""} --compress {method}'
                        packed = os.path.join(folder, 'packed')
                        run(*shape, *blend, '--compress', method, path, packed)
                        with open(packed, 'rb') as f:
                            made = f.read()
                        if lvgl:
                            header = made[:12]
                            flags = struct.unpack('<H', header[2:4])[0]
                            check(flags == 0x0008, f'{label}: header flags {flags:#06x}')
                            check(header[:2] + b'\0\0' + header[4:] == expected[:12],
                                  f'{label}: the header differs from the uncompressed image\'s beyond its flags')
                            check_block(label, made[12:], expected[12:], method, unit)
                        else:
                            check_block(label, made, expected, method, unit)
                        # Read back, the block is made again byte for byte, and its pixels are the
                        # uncompressed file's: the previews agree.
                        back, seen, seen_plain = (os.path.join(folder, n) for n in ('back', 'seen.png', 'plain.png'))
                        run(*shape, '--from-raw', '--compress', method, '--preview', seen, packed, back)
                        run(*shape, '--from-raw', '--preview', seen_plain, plain)
                        with open(back, 'rb') as f:
                            check(f.read() == made, f'{label}: read back with --from-raw, made again other bytes')
                        with open(seen, 'rb') as f, open(seen_plain, 'rb') as g:
                            check(f.read() == g.read(), f'{label}: read back with --from-raw, other pixels')
        check_partial_tail(folder)
        check_c_arrays(folder)
    return tally.report()


def check_partial_tail(folder):
    """A run into a trailing partial unit: rgb888 with --row-align 16 on a black 5 x 5 image is 80
    zero bytes, 26 units of 3 and 2 bytes. LVGL writes a run that would pass the data's end one unit
    short, so the tail has to be a literal."""
    path = os.path.join(folder, 'black.png')
    Image.new('RGB', (5, 5)).save(path)
    shape = ['--size', '5x5', '-f', 'rgb888', '--row-align', '16']
    plain, packed = os.path.join(folder, 'tail'), os.path.join(folder, 'tail.rle')
    run(*shape, path, plain)
    run(*shape, '--compress', 'rle', path, packed)
    with open(plain, 'rb') as f, open(packed, 'rb') as g:
        data, block = f.read(), g.read()
    check(len(data) == 80, f'trailing partial unit: {len(data)} bytes, not 80')
    check_block('trailing partial unit -f rgb888 --row-align 16', block, data, 'rle', 3)


DRIVER = r'''
#include <stdio.h>
#include "pelmorin_decode.h"
#include "image.h"

static uint8_t out[IMAGE_SIZE];

int main(void)
{
    size_t made = pelmorin_decode(image, IMAGE_COMPRESSED_SIZE, out, sizeof out, UNIT);
    fwrite(out, 1, made, stdout);
    return made == IMAGE_SIZE ? 0 : 1;
}
'''


def check_c_arrays(folder):
    """C arrays of blocks, compiled with the written decoder (with and without the lz4 library) and
    decoded on this machine, against the raw target."""
    decoder = os.path.join(folder, 'decoder')
    run('--write-decoder', decoder)
    source = os.path.join(folder, 'ui.png')
    for fmt, method, use_lz4 in (('rgb565', 'rle', False), ('argb8888', 'lz4', False), ('rgb888', 'lz4', True),
                                 ('gray4', 'rle', False)):
        label = f'C array -f {fmt} --compress {method}{" with liblz4" if use_lz4 else ""}'
        plain = os.path.join(folder, 'plain')
        run('-f', fmt, *(['--background', '000000'] if fmt in ('rgb565', 'rgb888', 'gray4') else []), source, plain)
        run('-f', fmt, *(['--background', '000000'] if fmt in ('rgb565', 'rgb888', 'gray4') else []),
            '--compress', method, '--c-array', '--c-header', os.path.join(folder, 'image.h'), source,
            os.path.join(folder, 'image.c'))
        with open(os.path.join(folder, 'main.c'), 'w') as f:
            f.write(DRIVER)
        program = os.path.join(folder, 'decode')
        build = ['cc', '-std=c99', '-Wall', '-Wextra', '-Werror', '-pedantic', f'-DUNIT={UNITS[fmt]}',
                 '-I', decoder, '-I', folder, os.path.join(folder, 'main.c'), os.path.join(folder, 'image.c'),
                 os.path.join(decoder, 'pelmorin_decode.c'), '-o', program]
        if use_lz4:
            build[1:1] = ['-DPELMORIN_DECODE_USE_LZ4']
            build.append('-llz4')
        compiled = subprocess.run(build, capture_output=True, text=True)
        if not check(compiled.returncode == 0, f'{label}: does not compile: {compiled.stderr}'):
            continue
        decoded = subprocess.run([program], capture_output=True)
        with open(plain, 'rb') as f:
            check(decoded.returncode == 0 and decoded.stdout == f.read(), f'{label}: decodes to other bytes')


if __name__ == '__main__':
    sys.exit(main())
