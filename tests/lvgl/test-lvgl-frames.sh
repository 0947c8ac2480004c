#!/usr/bin/env bash
# LVGL animations (pelmorin-cli --frames --lvgl 8|9 --c-array): a descriptor a frame, NAME[]
# pointing to them in order and NAME_DELAYS_MS[], built against the stand-in tests/lvgl/stub/lvgl.h
# by gcc and clang as C99 and by g++ and clang++ as C++17 and C++20 (-Wall -Wextra -Werror
# -pedantic), with the program that uses them in another translation unit, so the arrays must keep
# external linkage in C++. Each frame's descriptor holds exactly the binary image that --out-dir
# writes for that frame, and the delays are the GIF's.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../support/testlib.sh"
stub=$root/tests/lvgl/stub
make_work
passes=0

# Three frames that Pillow optimises to the rectangles that change, shown 50, 0 and 1200 ms.
/usr/bin/python3 - "$work/anim.gif" <<'PY' || { echo "FAIL: Pillow" >&2; exit 1; }
import sys
from PIL import Image, ImageDraw
frames = []
for n in range(3):
    img = Image.new("RGB", (13, 6), (20, 40, 60))
    draw = ImageDraw.Draw(img)
    draw.rectangle([n * 3, 1, n * 3 + 4, 4], fill=(250, 200 - n * 60, n * 90))
    draw.point((12, 5), fill=(n * 100, 255, 0))
    frames.append(img)
frames[0].save(sys.argv[1], save_all=True, append_images=frames[1:], duration=[50, 0, 1200], loop=0)
PY

cat >"$work/main.c" <<'MAIN'
#include "anim.h"
#include <stdio.h>
#include <string.h>

#if LVGL_VERSION_MAJOR == 9
#define HEADER_BYTES 12
#else
#define HEADER_BYTES 4
#endif

static unsigned char file[1 << 16];

int main(int argc, char **argv)
{
    unsigned i;
    int bad = 0;
    if (argc != 2)
        return 2;
    if (anim[0] != &anim_000 || anim[1] != &anim_001 || anim[2] != &anim_002) {
        printf("anim[] does not point to the frames in order\n");
        bad = 1;
    }
    for (i = 0; i < ANIM_FRAMES; ++i) {
        char path[4096];
        unsigned char header[HEADER_BYTES];
        size_t size;
        FILE *in;
        snprintf(path, sizeof path, "%s/anim-%03u.bin", argv[1], i);
        if (!(in = fopen(path, "rb"))) {
            printf("frame %u: no .bin file\n", i);
            return 1;
        }
        size = fread(file, 1, sizeof file, in);
        fclose(in);
        memcpy(header, &anim[i]->header, HEADER_BYTES);
        if (size < HEADER_BYTES || memcmp(header, file, HEADER_BYTES) != 0 || anim[i]->data_size != size - HEADER_BYTES ||
            memcmp(anim[i]->data, file + HEADER_BYTES, anim[i]->data_size) != 0) {
            printf("frame %u: the descriptor is not its .bin file\n", i);
            bad = 1;
        }
    }
    printf("%d frames, delays", ANIM_FRAMES);
    for (i = 0; i < ANIM_FRAMES; ++i)
        printf(" %lu", (unsigned long)anim_DELAYS_MS[i]);
    printf("\n");
    return bad;
}
MAIN

compilers=("gcc -std=c99" "clang -std=c99" "g++ -std=c++17" "g++ -std=c++20" "clang++ -std=c++17" "clang++ -std=c++20")
# version  format  the build's defines
builds=(
  "9 argb8888 -DLVGL_VERSION_MINOR=0"
  "9 gray4    -DLVGL_VERSION_MINOR=3"
  "8 rgb565   -DLVGL_VERSION_MAJOR=8 -DLV_COLOR_DEPTH=16 -DLV_COLOR_16_SWAP=0"
)
for line in "${builds[@]}"; do
  read -r version format defines <<<"$line"
  dir=$work/v$version-$format
  mkdir -p "$dir/bin"
  options=(--frames --size 13x6 --lvgl "$version" -f "$format")
  if ! "$cli" "${options[@]}" --out-dir "$dir/bin" "$work/anim.gif" ||
    ! "$cli" "${options[@]}" --c-array --c-header "$dir/anim.h" "$work/anim.gif" "$dir/anim.c"; then
    fail "LVGL $version $format: pelmorin-cli failed"
    continue
  fi
  for cc in "${compilers[@]}"; do
    lang=()
    [[ $cc == *++* ]] && lang=(-x c++)
    what="LVGL $version $format, $cc"
    # shellcheck disable=SC2086
    if ! out=$(nice $cc -Wall -Wextra -Werror -pedantic $defines -DLV_LVGL_H_INCLUDE_SIMPLE -I "$stub" -I "$dir" \
      "${lang[@]}" "$work/main.c" "$dir/anim.c" -o "$dir/show" 2>&1); then
      printf '%s\n' "$out" | head -20
      fail "$what: does not build"
      continue
    fi
    if out=$("$dir/show" "$dir/bin") && [[ $out == "3 frames, delays 50 0 1200" ]]; then
      passes=$((passes + 1))
    else
      printf '%s\n' "$out"
      fail "$what: the frames or delays differ"
    fi
  done
done

((failures == 0)) && echo "test-lvgl-frames: $passes builds of LVGL animations hold their frames' images and delays"
exit $((failures > 0))
