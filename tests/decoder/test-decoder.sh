#!/usr/bin/env bash
# The device's decoder as firmware builds it: convert/emit/decoder's two files (what
# pelmorin-cli --write-decoder writes) compiled by gcc and clang as C99 with and without
# PELMORIN_DECODE_USE_LZ4 (then linked with -llz4), the source also as C++17, and the header used
# from C++17 by g++ and clang++, all with -Wall -Wextra -Werror -pedantic and -Wconversion. Each
# program decodes RLE blocks that python3 writes from a picture for every unit size and an LZ4
# block of the lz4 library's strongest compressor, back to the picture's bytes without writing
# the last unit's padding, and refuses them with one byte less room. Each object defines
# pelmorin_decode alone, holds no data and calls nothing but the C library's copies (and
# LZ4_decompress_safe); without the lz4 library it also builds freestanding for 32- and 16-bit
# microcontrollers (clang: Cortex-M, RISC-V, MSP430, AVR).
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../support/testlib.sh"
decoder=$root/convert/emit/decoder
make_work
passes=0
pass() { passes=$((passes + 1)); }

warnings=(-Wall -Wextra -Werror -pedantic -Wconversion -Wsign-conversion -Wshadow -Wcast-qual)
c_flags=(-std=c99 "${warnings[@]}" -Wstrict-prototypes -Wmissing-prototypes -O2 -I"$decoder")
cxx_flags=(-std=c++17 "${warnings[@]}" -O2 -I"$decoder")

# A picture's bytes (a gradient of 120 x 32 RGB565 words with flat stretches and a noisy band,
# and one byte more, so that 2, 3 and 4 bytes a unit end in a partial unit) and, for each unit
# size, an RLE block of it from an encoder written here: runs of two units or more, literals
# between them, the data padded with zero bytes to a whole unit.
/usr/bin/python3 - "$work" <<'PY' || { echo "FAIL: python3" >&2; exit 1; }
import random, struct, sys
work = sys.argv[1]
random.seed(24)
data = bytearray()
for y in range(32):
    for x in range(120):
        word = 0x07E0 if 40 <= x < 80 else ((x // 4) << 11 | (y * 2) << 5 | (x + y) // 8)
        if 20 <= y < 24:
            word = random.getrandbits(16)
        data += struct.pack("<H", word)
data.append(0x5A)
open(f"{work}/picture.data", "wb").write(data)

def rle(data, unit):
    padded = bytes(data) + bytes(-len(data) % unit)
    units = [padded[i:i + unit] for i in range(0, len(padded), unit)]
    out, i = bytearray(), 0
    while i < len(units):
        run = 1
        while i + run < len(units) and run < 127 and units[i + run] == units[i]:
            run += 1
        if run >= 2:
            out.append(run)
            out += units[i]
            i += run
            continue
        j = i + 1
        while j < len(units) and j - i < 127 and not (j + 1 < len(units) and units[j] == units[j + 1]):
            j += 1
        out.append(0x80 | (j - i))
        out += b"".join(units[i:j])
        i = j
    return bytes(out)

for unit in (1, 2, 3, 4):
    stream = rle(data, unit)
    with open(f"{work}/rle-{unit}.block", "wb") as f:
        f.write(struct.pack("<III", 1, len(stream), len(data)) + stream)
PY

# The driver: decodes a block file against the data file, or compresses the data file into an
# LZ4 block first; valid C99 and C++17 alike, so one file serves both languages.
cat >"$work/driver.c" <<'C'
#include "pelmorin_decode.h"

#include <lz4.h>
#include <lz4hc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define ROOM 8
#define UNWRITTEN 0xA5

static unsigned char *read_file(const char *path, size_t *size)
{
    FILE *file = fopen(path, "rb");
    unsigned char *bytes = NULL;
    long length;
    if (file && fseek(file, 0, SEEK_END) == 0 && (length = ftell(file)) > 0 && fseek(file, 0, SEEK_SET) == 0) {
        bytes = (unsigned char *)malloc((size_t)length);
        if (bytes && fread(bytes, 1, (size_t)length, file) != (size_t)length) {
            free(bytes);
            bytes = NULL;
        }
        *size = (size_t)length;
    }
    if (file)
        fclose(file);
    if (!bytes) {
        fprintf(stderr, "driver: cannot read %s\n", path);
        exit(2);
    }
    return bytes;
}

static void put_u32(unsigned char *at, size_t value)
{
    int k;
    for (k = 0; k < 4; ++k)
        at[k] = (unsigned char)(value >> (8 * k));
}

/* The block decodes to the data with room to spare, the room left as it was, and is refused with
 * one byte less room than the data. */
static int check(const char *what, const unsigned char *block, size_t block_size, const unsigned char *data, size_t size,
                 unsigned unit)
{
    unsigned char *out = (unsigned char *)malloc(size + ROOM);
    size_t made, k;
    int ok = 1;
    memset(out, UNWRITTEN, size + ROOM);
    made = pelmorin_decode(block, block_size, out, size + ROOM, unit);
    if (made != size || memcmp(out, data, size) != 0) {
        fprintf(stderr, "%s: decoded %lu bytes, not the %lu of the data\n", what, (unsigned long)made, (unsigned long)size);
        ok = 0;
    }
    for (k = size; k < size + ROOM; ++k)
        if (out[k] != UNWRITTEN) {
            fprintf(stderr, "%s: byte %lu past the data written\n", what, (unsigned long)k);
            ok = 0;
            break;
        }
    if (pelmorin_decode(block, block_size, out, size - 1, unit) != 0) {
        fprintf(stderr, "%s: decoded into one byte less room than the data\n", what);
        ok = 0;
    }
    free(out);
    if (ok)
        printf("%s: %lu bytes from a block of %lu\n", what, (unsigned long)size, (unsigned long)block_size);
    return ok;
}

int main(int argc, char **argv)
{
    size_t size = 0, block_size = 0;
    unsigned char *data, *block;
    int ok;
    if (argc == 5 && strcmp(argv[1], "rle") == 0) {
        data = read_file(argv[2], &size);
        block = read_file(argv[3], &block_size);
        ok = check(argv[3], block, block_size, data, size, (unsigned)atoi(argv[4]));
    } else if (argc == 3 && strcmp(argv[1], "lz4") == 0) {
        int bound, compressed;
        data = read_file(argv[2], &size);
        bound = LZ4_compressBound((int)size);
        block = (unsigned char *)malloc(12 + (size_t)bound);
        compressed = LZ4_compress_HC((const char *)data, (char *)block + 12, (int)size, bound, LZ4HC_CLEVEL_MAX);
        if (compressed <= 0) {
            fprintf(stderr, "driver: LZ4_compress_HC failed\n");
            return 2;
        }
        put_u32(block, 2);
        put_u32(block + 4, (size_t)compressed);
        put_u32(block + 8, size);
        block_size = 12 + (size_t)compressed;
        ok = check("lz4", block, block_size, data, size, 1);
    } else {
        fprintf(stderr, "usage: driver rle DATA BLOCK UNIT | driver lz4 DATA\n");
        return 2;
    }
    free(data);
    free(block);
    return ok ? 0 : 1;
}
C
cp "$work/driver.c" "$work/driver.cpp"

# The object's symbols: pelmorin_decode its one definition, no data of any kind, and no call
# beyond the C library's copies and the lz4 library's decoder.
check_symbols() { # object name
  local object=$1 name=$2 defined data calls
  defined=$(nm --defined-only -g "$object" | awk '{print $2, $3}')
  data=$(nm --defined-only "$object" | awk '$2 ~ /^[BbCDdGgSs]$/ {print $3}')
  calls=$(nm -u "$object" | awk '{print $2}' | grep -vxE 'memcpy|memmove|memset|LZ4_decompress_safe' || true)
  if [[ $defined != "T pelmorin_decode" ]]; then
    fail "$name: defines $(tr '\n' ' ' <<<"$defined")instead of pelmorin_decode alone"
  elif [[ -n $data ]]; then
    fail "$name: holds data: $(tr '\n' ' ' <<<"$data")"
  elif [[ -n $calls ]]; then
    fail "$name: calls $(tr '\n' ' ' <<<"$calls")"
  else
    pass
  fi
}

# Runs a built driver over every RLE block and the LZ4 block.
run_driver() { # program name
  local program=$1 name=$2 unit
  for unit in 1 2 3 4; do
    if "$program" rle "$work/picture.data" "$work/rle-$unit.block" "$unit" >/dev/null; then pass; else fail "$name: RLE, $unit bytes a unit"; fi
  done
  if "$program" lz4 "$work/picture.data" >/dev/null; then pass; else fail "$name: LZ4"; fi
}

for cc in gcc clang; do
  for variant in own lz4lib; do
    name="$cc, C99, ${variant/own/own LZ4 decoder}"
    defines=() libs=(-llz4)
    [[ $variant == lz4lib ]] && defines=(-DPELMORIN_DECODE_USE_LZ4)
    object=$work/decode-$cc-$variant.o
    if ! "$cc" "${c_flags[@]}" "${defines[@]}" -c "$decoder/pelmorin_decode.c" -o "$object"; then
      fail "$name: pelmorin_decode.c does not compile"
      continue
    fi
    check_symbols "$object" "$name"
    if "$cc" "${c_flags[@]}" -c "$work/driver.c" -o "$work/driver-$cc.o" &&
      "$cc" "$work/driver-$cc.o" "$object" "${libs[@]}" -o "$work/driver-$cc-$variant"; then
      run_driver "$work/driver-$cc-$variant" "$name"
    else
      fail "$name: the driver does not build"
    fi
  done
done

# C++: the header from a C++ program (its extern "C"), and the source itself compiled as C++.
for cxx in g++ clang++; do
  case $cxx in g++) cc=gcc ;; clang++) cc=clang ;; esac
  if "$cxx" "${cxx_flags[@]}" -c "$work/driver.cpp" -o "$work/driver-$cxx.o" &&
    "$cxx" "$work/driver-$cxx.o" "$work/decode-$cc-own.o" -llz4 -o "$work/driver-$cxx"; then
    run_driver "$work/driver-$cxx" "$cxx, C++17 over $cc's object"
  else
    fail "$cxx: a C++17 program does not build with the header"
  fi
  for variant in own lz4lib; do
    defines=()
    [[ $variant == lz4lib ]] && defines=(-DPELMORIN_DECODE_USE_LZ4)
    if "$cxx" "${cxx_flags[@]}" "${defines[@]}" -x c++ -c "$decoder/pelmorin_decode.c" -o "$work/decode-$cxx-$variant.o"; then
      pass
    else
      fail "$cxx: pelmorin_decode.c does not compile as C++17 (${variant})"
    fi
  done
done

# Microcontrollers, without a C library: size_t and int of 32 and of 16 bits.
for target in armv7m-none-eabi riscv32-unknown-elf msp430 avr; do
  if clang --target="$target" -ffreestanding "${c_flags[@]}" -c "$decoder/pelmorin_decode.c" -o "$work/decode-$target.o"; then
    pass
  else
    fail "clang --target=$target -ffreestanding: pelmorin_decode.c does not compile"
  fi
done

echo "test-decoder: $passes passed, $failures failed"
((failures == 0))
