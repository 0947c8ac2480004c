#!/bin/sh
# README's lines for display libraries' calls give the bytes each call reads: every
# "pelmorin-cli ... # LIBRARY call()" line is run on a picture of the test's own (a width that is
# no multiple of 8, so a row's padding shows), and its output is read back pixel by pixel as that
# call reads memory, as the libraries document it.
set -u
root=${PELMORIN_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
cli=${PELMORIN_LINUX_BIN:-$root/build/linux/bin}/pelmorin-cli
[ -x "$cli" ] || { echo "FAIL: no $cli: build the linux tree first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$root/README.md" "$cli" "$work" <<'PY'
import random, re, shlex, subprocess, sys
from PIL import Image

readme, cli, work = sys.argv[1:4]
W, H = 13, 11  # 13: two bytes a row, the last with 3 bits of padding

def bits_msb(data, x, y):   # rows on byte boundaries, the first pixel in bit 7
    return data[y * ((W + 7) // 8) + x // 8] >> (7 - x % 8) & 1

def bits_lsb(data, x, y):   # the same, the first pixel in bit 0 (XBM)
    return data[y * ((W + 7) // 8) + x // 8] >> (x % 8) & 1

def pages(data, x, y):      # SSD1306's buffer: byte x + (y / 8) * W, row y % 8 in bit y % 8
    return data[x + (y // 8) * W] >> (y % 8) & 1

def word_swapped(data, x, y):   # pushImage with setSwapBytes(true): each uint16_t sent as its value
    return data[y * W + x]

def word_in_memory(data, x, y): # pushImage without it: a little-endian MCU's bytes in memory order
    v = data[y * W + x]
    return (v & 0xFF) << 8 | v >> 8

def lit(rgb):               # a mono panel's pixel: on (OLED lit, e-paper white) for white
    return 1 if sum(rgb) >= 3 * 128 else 0

def rgb565(rgb):
    r, g, b = rgb
    return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3

# The call a README comment names, how it reads memory, and what it shows for a source pixel.
CALLS = [
    ("Adafruit GFX drawBitmap()", bits_msb, lit),     # set bits drawn in the colour given
    ("u8g2 drawXBM()", bits_lsb, lit),                # set bits drawn in the draw colour
    ("SSD1306 / SH1106 frame buffer", pages, lit),    # a set bit lights the pixel
    ("GxEPD2 drawImage()", bits_msb, lit),            # SSD16xx memory: 1 is white
    ("TFT_eSPI pushImage() after setSwapBytes(true)", word_swapped, rgb565),
    ("TFT_eSPI pushImage(), no swap", word_in_memory, rgb565),
]

def c_values(text):
    body = re.search(r"const (uint8_t|uint16_t) \w+\[\d+\] = \{(.*?)\};", text, re.S)
    return [int(v, 0) for v in re.findall(r"0x[0-9A-Fa-f]+|\d+", body.group(2))]

random.seed(7)
mono = Image.new("RGB", (W, H))
mono.putdata([random.choice([(0, 0, 0), (255, 255, 255)]) for _ in range(W * H)])
mono.putpixel((0, 0), (255, 255, 255))      # the top-left pixel on, its right neighbour off
mono.putpixel((1, 0), (0, 0, 0))
colour = Image.new("RGB", (W, H))
colour.putdata([(random.randrange(32) << 3, random.randrange(64) << 2, random.randrange(32) << 3) for _ in range(W * H)])
colour.putpixel((0, 0), (0xF8, 0x00, 0x08))  # red with a little blue: its two bytes differ

failures, checked = 0, set()
for line in open(readme, encoding="utf-8"):
    if not line.startswith("pelmorin-cli ") or "#" not in line:
        continue
    command, comment = line.split("#", 1)
    comment = comment.strip()
    call = next((c for c in CALLS if comment.startswith(c[0])), None)
    if call is None:
        continue
    name, read, shown = call
    checked.add(name)
    args = shlex.split(command)[1:]
    picture = colour if shown is rgb565 else mono
    size = args.index("--size")
    args[size + 1] = f"{W}x{H}"
    *options, source, target = args
    picture.save(f"{work}/{source}")
    run = subprocess.run([cli, *options, source, target], cwd=work, capture_output=True, text=True)
    if run.returncode != 0:
        print(f"FAIL: {name}: {command.strip()}: {run.stderr.strip()}", file=sys.stderr)
        failures += 1
        continue
    if target.endswith(".c"):
        data = c_values(open(f"{work}/{target}", encoding="utf-8").read())
    else:
        data = open(f"{work}/{target}", "rb").read()
    wrong = [(x, y) for y in range(H) for x in range(W) if read(data, x, y) != shown(picture.getpixel((x, y)))]
    if wrong:
        print(f"FAIL: {name}: {len(wrong)} of {W * H} pixels read wrong, the first at {wrong[0]}: {command.strip()}",
              file=sys.stderr)
        failures += 1
    else:
        print(f"ok: {name}: {command.strip()}")
missing = [c[0] for c in CALLS if c[0] not in checked]
if missing:
    print("FAIL: README has no line for " + ", ".join(missing), file=sys.stderr)
    failures += 1
sys.exit(1 if failures else 0)
PY
