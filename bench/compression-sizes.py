#!/usr/bin/python3
"""Sizes of --compress rle and lz4 for UI-style images, beside a greedy RLE encoder's.

    bench/compression-sizes.py PELMORIN_CLI

Makes a fixed set of images in a temporary folder (icons with alpha, text in Pillow's built-in
bitmap font, gradients, a plasma as a photo, a one-colour screen, a dashboard), converts each in a
few formats without compression, with --compress rle and with --compress lz4, and prints a Markdown
table of the payload sizes (the 12-byte block header not counted). The greedy RLE is computed here
from the uncompressed target over the same unit: the encoder many converters have, a run while two
or more equal units follow, else a literal until a run of two units appears. Our RLE stream is
checked as it goes: it must decode to the uncompressed target and never be longer than greedy's.
Exit status 0, 1 when a check fails, 2 for a usage error. Needs Pillow and ImageMagick
(/usr/bin/convert).
"""
import math
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'compress'))
from lvgl_rle import greedy_rle_length, rle_decode  # noqa: E402

CONVERT = '/usr/bin/convert'
SS = 4  # supersampling: shapes are drawn this many times larger, then averaged down for smooth edges
BACKGROUND = '1e2530'  # the dark UI colour icons sit on in the opaque formats
# RLE's unit: a pixel's bytes, 1 for packed pixels, 2 for rgb565a8 (its two planes one stream).
UNITS = {'rgb565': 2, 'rgb888': 3, 'argb8888': 4, 'rgb565a8': 2, 'rgb332': 1, 'gray4': 1, 'mono': 1}


def bitmap_font():
    # Pillow's own bitmap font has the same glyphs wherever Pillow runs (from 10.1 load_default
    # gives a FreeType font when it can, hence the older call first).
    return getattr(ImageFont, 'load_default_imagefont', ImageFont.load_default)()


class Drawing:
    """A picture drawn SS times larger, in the small picture's coordinates, then averaged down."""

    def __init__(self, size, mode='RGBA', fill=(0, 0, 0, 0)):
        self.image = Image.new(mode, (size[0] * SS, size[1] * SS), fill)
        self.draw = ImageDraw.Draw(self.image)

    @staticmethod
    def _box(box):
        # Edges in the small picture's coordinates; Pillow's boxes include their last pixel.
        x0, y0, x1, y1 = (round(v * SS) for v in box)
        return [x0, y0, x1 - 1, y1 - 1]

    def rect(self, box, fill):
        self.draw.rectangle(self._box(box), fill=fill)

    def rounded(self, box, radius, fill=None, outline=None, width=1):
        self.draw.rounded_rectangle(self._box(box), round(radius * SS), fill=fill, outline=outline,
                                    width=round(width * SS))

    def ellipse(self, box, fill=None, outline=None, width=1):
        self.draw.ellipse(self._box(box), fill=fill, outline=outline, width=round(width * SS))

    def polygon(self, points, fill):
        self.draw.polygon([(round(x * SS), round(y * SS)) for x, y in points], fill=fill)

    def line(self, points, fill, width):
        self.draw.line([(round(x * SS), round(y * SS)) for x, y in points], fill=fill, width=round(width * SS),
                       joint='curve')

    def done(self):
        return self.image.reduce(SS)


def icons():
    """Four 24 x 24 status icons on a transparent strip: a check in a disc, a battery, a warning
    triangle, a bell."""
    d = Drawing((120, 32))
    d.ellipse((6, 4, 30, 28), fill=(46, 160, 67, 255))
    d.line([(11.5, 16.5), (16, 21), (24.5, 11)], fill=(255, 255, 255, 255), width=3)
    d.rounded((36, 9, 60, 23), 3, outline=(230, 230, 230, 255), width=2)
    d.rounded((60, 13, 63, 19), 1, fill=(230, 230, 230, 255))
    d.rounded((39, 12, 51, 20), 1, fill=(240, 200, 40, 255))
    d.polygon([(78, 5), (90, 27), (66, 27)], fill=(245, 166, 35, 255))
    d.rounded((76.7, 11, 79.3, 21), 1.3, fill=(40, 30, 10, 255))
    d.ellipse((76.7, 22.5, 79.3, 25.1), fill=(40, 30, 10, 255))
    d.rounded((99, 7, 113, 23), 7, fill=(200, 210, 255, 255))
    d.rounded((96, 19, 116, 24), 2, fill=(200, 210, 255, 255))
    d.ellipse((103.5, 23, 108.5, 28), fill=(200, 210, 255, 255))
    return d.done()


def app_icon():
    """A launcher icon: a flat rounded square with a white play sign and a ring."""
    d = Drawing((64, 64))
    d.rounded((2, 2, 62, 62), 14, fill=(0, 150, 136, 255))
    d.ellipse((14, 14, 50, 50), outline=(255, 255, 255, 255), width=3)
    d.polygon([(27, 22), (43, 32), (27, 42)], fill=(255, 255, 255, 255))
    return d.done()


def text():
    """Two lines of a status display, white on black, the bitmap font as it is (1-bit glyphs)."""
    image = Image.new('RGB', (120, 32))
    draw = ImageDraw.Draw(image)
    for row, line in enumerate(['12:45    21.5 C', 'Wi-Fi: connected']):
        draw.text((4, 4 + row * 13), line, font=bitmap_font(), fill=(255, 255, 255))
    return image


def text_smooth():
    """Two lines half as large again with grey edges, as anti-aliased text has them: the glyphs
    enlarged 3 times, then averaged over 2 x 2 pixels. Dark on a light screen."""
    mask = Image.new('L', (80, 22))
    draw = ImageDraw.Draw(mask)
    for row, line in enumerate(['12:45  21.5 C', 'Wi-Fi: online']):
        draw.text((0, row * 11), line, font=bitmap_font(), fill=255)
    glyphs = mask.resize((mask.width * 3, mask.height * 3), Image.NEAREST).reduce(2)
    image = Image.new('RGB', (120, 32), (250, 250, 245))
    image.paste((20, 20, 30), (1, 0), glyphs.crop((0, 0, 119, 32)))
    return image


def menu():
    """A settings list: a title bar, five rows with separators, one row selected, a toggle a row."""
    d = Drawing((240, 135), 'RGB', (255, 255, 255))
    d.rect((0, 0, 240, 22), fill=(25, 60, 140))
    d.rect((0, 22 + 2 * 22, 240, 22 + 3 * 22), fill=(220, 232, 255))
    for row in range(5):
        top = 22 + row * 22
        d.rect((8, top + 21, 232, top + 22), fill=(210, 210, 215))
        on = row % 2 == 0
        d.rounded((200, top + 5, 228, top + 17), 6, fill=(46, 160, 67) if on else (190, 190, 195))
        d.ellipse((216 if on else 202, top + 6, 226 if on else 212, top + 16), fill=(255, 255, 255))
    image = d.done()
    draw = ImageDraw.Draw(image)
    font = bitmap_font()
    draw.text((8, 6), 'Settings', font=font, fill=(255, 255, 255))
    for row, label in enumerate(['Wi-Fi', 'Bluetooth', 'Screen saver', 'Sounds', 'Updates']):
        draw.text((10, 22 + row * 22 + 6), label, font=font, fill=(30, 30, 40))
    return image


def gradient(size, kind):
    """Horizontal, vertical or radial, from a deep blue to an orange."""
    w, h = size
    a, b = (29, 59, 138), (240, 138, 36)
    image = Image.new('RGB', size)
    pixels = []
    for y in range(h):
        for x in range(w):
            if kind == 'horizontal':
                t = x / (w - 1)
            elif kind == 'vertical':
                t = y / (h - 1)
            else:
                t = min(1.0, math.hypot(x - w / 2 + 0.5, y - h / 2 + 0.5) / (h * 0.75))
            pixels.append(tuple(round(a[c] + (b[c] - a[c]) * t) for c in range(3)))
    image.putdata(pixels)
    return image


def plasma(size, seed):
    """A photo's noise and soft colour: ImageMagick's plasma fractal, the same for the same seed."""
    w, h = size
    raw = subprocess.run([CONVERT, '-seed', str(seed), '-size', f'{w}x{h}', 'plasma:fractal', '-depth', '8', 'rgb:-'],
                         check=True, capture_output=True).stdout
    return Image.frombytes('RGB', size, raw)


def dashboard():
    """A 320 x 240 dark dashboard: a header, three rounded cards with labels and values, a progress
    bar with a gradient fill and a status light."""
    d = Drawing((320, 240), 'RGB', (30, 37, 48))
    d.rect((0, 0, 320, 28), fill=(20, 24, 32))
    d.ellipse((296, 8, 308, 20), fill=(46, 160, 67))
    for i in range(3):
        d.rounded((10 + i * 102, 40, 106 + i * 102, 130), 8, fill=(44, 53, 68))
    d.rounded((10, 150, 310, 170), 10, fill=(44, 53, 68))
    image = d.done()
    bar = gradient((180, 12), 'horizontal')
    mask = Drawing((180, 12), 'L', 0)
    mask.rounded((0, 0, 180, 12), 6, fill=255)
    image.paste(bar, (14, 154), mask.done())
    draw = ImageDraw.Draw(image)
    font = bitmap_font()
    draw.text((10, 8), 'Greenhouse', font=font, fill=(230, 230, 235))
    for i, (label, value) in enumerate([('Temperature', '21.5 C'), ('Humidity', '64 %'), ('Light', '820 lx')]):
        draw.text((18 + i * 102, 50), label, font=font, fill=(150, 160, 175))
        draw.text((18 + i * 102, 90), value, font=font, fill=(255, 255, 255))
    draw.text((14, 180), 'Watering: 60 %', font=font, fill=(150, 160, 175))
    return image


# Formats, each with its extra options: icons over a background and with their alpha, text packed.
ICON_FORMATS = [('rgb565', ['--background', BACKGROUND]), ('argb8888', []), ('rgb565a8', [])]
TEXT_FORMATS = [('mono', []), ('gray4', []), ('rgb565', [])]
GRADIENT_FORMATS = [('rgb565', []), ('rgb565', ['--dither']), ('rgb332', [])]


def images():
    """Name, picture and formats of each image."""
    return [
        ('icons', icons(), ICON_FORMATS),
        ('app icon', app_icon(), ICON_FORMATS),
        ('text', text(), TEXT_FORMATS),
        ('text, smooth', text_smooth(), TEXT_FORMATS),
        ('menu', menu(), [('rgb565', []), ('gray4', []), ('mono', [])]),
        ('dashboard', dashboard(), [('rgb565', []), ('rgb888', []), ('rgb332', [])]),
        ('gradient, horizontal', gradient((240, 135), 'horizontal'), GRADIENT_FORMATS),
        ('gradient, vertical', gradient((240, 135), 'vertical'), GRADIENT_FORMATS),
        ('gradient, radial', gradient((240, 135), 'radial'), GRADIENT_FORMATS),
        ('photo (plasma)', plasma((320, 240), 24), [('rgb565', []), ('rgb888', []), ('rgb332', []), ('gray4', [])]),
        ('photo (plasma)', plasma((120, 32), 7), [('rgb565', [])]),
        ('one colour', Image.new('RGB', (320, 240), (30, 37, 48)), [('rgb565', []), ('argb8888', [])]),
    ]


def target(cli, folder, source, size, options):
    """The target pelmorin-cli writes for the source with these options."""
    path = os.path.join(folder, 'target')
    subprocess.run([cli, '--size', size, *options, source, path], check=True)
    with open(path, 'rb') as f:
        return f.read()


def main():
    if len(sys.argv) != 2:
        print('Usage: bench/compression-sizes.py PELMORIN_CLI', file=sys.stderr)
        return 2
    cli = sys.argv[1]
    problems, rows = [], []
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, 'source.png')
        for name, picture, formats in images():
            picture.save(source)
            size = f'{picture.width}x{picture.height}'
            for fmt, extra in formats:
                unit = UNITS[fmt]
                options = ['-f', fmt, *extra]
                label = f'{name} {size} -f {" ".join([fmt, *extra])}'
                raw = target(cli, folder, source, size, options)
                payload = {}
                for method, number in (('rle', 1), ('lz4', 2)):
                    block = target(cli, folder, source, size, [*options, '--compress', method])
                    header = struct.unpack('<III', block[:12])
                    if header != (number, len(block) - 12, len(raw)):
                        problems.append(f'{label} --compress {method}: block header {header}')
                    payload[method] = block[12:]
                if rle_decode(payload['rle'], unit, len(raw)) != raw:
                    problems.append(f'{label}: our RLE does not decode to the uncompressed target')
                rle, lz4, greedy = len(payload['rle']), len(payload['lz4']), greedy_rle_length(raw, unit)
                if rle > greedy:
                    problems.append(f'{label}: our RLE {rle} bytes, longer than greedy\'s {greedy}')
                rows.append((f'{name} {size}', f'`{" ".join([fmt, *extra])}`', len(raw), rle, greedy, lz4))

    print('Payload bytes (the 12-byte block header not counted); the saving is (greedy - ours) / greedy.\n')
    print('| image | format | raw | our RLE | greedy RLE | LZ4 | RLE saving over greedy |')
    print('|---|---|---:|---:|---:|---:|---:|')
    for image, fmt, raw, rle, greedy, lz4 in rows:
        print(f'| {image} | {fmt} | {raw:,} | {rle:,} | {greedy:,} | {lz4:,} | {saving(rle, greedy)} |')
    raw, rle, greedy, lz4 = (sum(row[k] for row in rows) for k in range(2, 6))
    print(f'| all of them | | {raw:,} | {rle:,} | {greedy:,} | {lz4:,} | {saving(rle, greedy)} |')
    for problem in problems:
        print('FAIL:', problem, file=sys.stderr)
    return 1 if problems else 0


def saving(ours, greedy):
    return f'{(greedy - ours) / greedy * 100:.1f} %' if greedy else '-'


if __name__ == '__main__':
    sys.exit(main())
