#!/usr/bin/env bash
# The LVGL sources pelmorin-cli --lvgl 8|9 --c-array writes build where LVGL users build them
# (gcc and clang as C99, g++ and clang++ as C++17 and C++20, -Wall -Wextra -Werror -pedantic, each
# LVGL 9 descriptor layout, LVGL included either way), against the stand-in tests/lvgl/stub/lvgl.h,
# and each descriptor holds exactly what the binary image file of the same picture holds. 8.3's
# TRUE_COLOR sources refuse to build for another colour depth or 16-bit swap.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../support/testlib.sh"
stub=$root/tests/lvgl/stub
make_work
passes=0
pass() { passes=$((passes + 1)); }

# An odd width, so rows end inside a byte or a word, and every kind of alpha.
width=13 height=6
/usr/bin/python3 - "$work/pic.png" "$work/pic.bgra" "$width" "$height" <<'PY' || { echo "FAIL: Pillow" >&2; exit 1; }
import sys
from PIL import Image
w, h = int(sys.argv[3]), int(sys.argv[4])
img = Image.new("RGBA", (w, h))
alphas = [0, 255, 128, 17, 255, 200, 1]
for y in range(h):
    for x in range(w):
        img.putpixel((x, y), ((x * 19 + y * 53) % 256, (x * 71 + y * 13 + 40) % 256,
                              (x * 5 + y * 97 + 200) % 256, alphas[(x + y) % len(alphas)]))
img.save(sys.argv[1])
# ARGB8888 data as LVGL holds it: B, G, R, A, rows top first, the colours not blended.
with open(sys.argv[2], "wb") as out:
    out.write(bytes(c for r, g, b, a in img.getdata() for c in (b, g, r, a)))
PY

declare -A bits=([rgb565]=16 [rgb565a8]=16 [rgb888]=24 [argb8888]=32 [argb8565]=24 [gray8]=8 [mono]=1 [gray2]=2 [gray4]=4)

# name  version  format  colour format  row align  c-align  8.3 build it needs  [more options]
# The build an 8.3 source needs: depth/swap, a depth alone, or any; a trailing ? says only that it
# builds there (whether it refuses another build is not checked).
cases=(
  "v9_rgb565          9 rgb565   RGB565   1 1  -"
  "v9_rgb565a8        9 rgb565a8 RGB565A8 1 1  -"
  "v9_rgb888          9 rgb888   RGB888   1 1  -"
  "v9_argb8888        9 argb8888 ARGB8888 1 1  -"
  "v9_gray8           9 gray8    L8       1 1  -"
  "v9_mono            9 mono     I1       1 1  -"
  "v9_gray2           9 gray2    I2       1 1  -"
  "v9_gray4           9 gray4    I4       1 1  -"
  "v9_rgb565a8_row8   9 rgb565a8 RGB565A8 8 1  -  --row-align 8"
  "v9_gray4_placed    9 gray4    I4       4 32 -  --row-align 4 --c-section .lvtest_images --c-align 32"
  "v8_rgb565          8 rgb565   TRUE_COLOR       1 1 16/0"
  "v8_rgb565_be       8 rgb565   TRUE_COLOR       1 1 16/1 --big-endian"
  "v8_argb8565        8 argb8565 TRUE_COLOR_ALPHA 1 1 16/0"
  "v8_argb8565_be     8 argb8565 TRUE_COLOR_ALPHA 1 1 16/1 --big-endian"
  "v8_argb8888        8 argb8888 TRUE_COLOR_ALPHA 1 1 32"
  "v8_rgb565a8        8 rgb565a8 RGB565A8         1 1 16"
  "v8_mono            8 mono     INDEXED_1BIT     1 1 any"
  "v8_gray2           8 gray2    INDEXED_2BIT     1 1 any"
  "v8_gray4           8 gray4    INDEXED_4BIT     1 1 any"
  "v8_gray8           8 gray8    INDEXED_8BIT     1 1 any"
)

# Whether the 8.3 source needing $1 builds with LV_COLOR_DEPTH/LV_COLOR_16_SWAP $2: ok, error or either.
v8_expect() {
  local need=$1 build=$2 loose=0
  [[ $need == *\? ]] && { loose=1; need=${need%\?}; }
  if [[ $need == any || $need == "$build" || $need == "${build%/*}" ]]; then echo ok
  elif ((loose)); then echo either
  else echo error
  fi
}

mkdir -p "$work/src8" "$work/src9" "$work/bin" "$work/nested/lvgl"
ln -s "$stub/lvgl.h" "$work/nested/lvgl/lvgl.h"
declare -A need_of
for line in "${cases[@]}"; do
  read -r name version format cf rowalign calign need options <<<"$line"
  need_of[$name]=$need
  read -ra extra <<<"${options:-}"
  common=(--size "${width}x$height" --lvgl "$version" -f "$format" "${extra[@]}")
  # --c-section/--c-align place the C array only; the binary file takes no such options.
  binopts=()
  for ((i = 0; i < ${#common[@]}; ++i)); do
    case ${common[i]} in --c-section | --c-align) ((++i)) ;; *) binopts+=("${common[i]}") ;; esac
  done
  if ! "$cli" "${binopts[@]}" "$work/pic.png" "$work/bin/$name.bin" ||
    ! "$cli" "${common[@]}" --c-array --c-name "$name" --c-header "$work/src$version/$name.h" \
      "$work/pic.png" "$work/src$version/$name.c"; then
    fail "$name: pelmorin-cli ${common[*]} failed"
    continue
  fi

  # The expected stride (v9's header) and data size, from the documented layouts.
  b=${bits[$format]}
  stride=$(((width * b + 7) / 8))
  stride=$(((stride + rowalign - 1) / rowalign * rowalign))
  size=$((stride * height))
  # rgb565a8's alpha plane: rows of half the colour plane's stride.
  alpha_row=$((stride / 2))
  [[ $format == rgb565a8 ]] && size=$((size + alpha_row * height))
  if [[ $format == mono || $format == gray2 || $format == gray4 || ($format == gray8 && $version == 8) ]]; then
    size=$((size + 4 * (1 << b)))
  fi
  if [[ $version == 9 ]]; then cfname=LV_COLOR_FORMAT_$cf; else cfname=LV_IMG_CF_$cf; stride=0; fi
  echo "    X($name, $cfname, $width, $height, $stride, $size, $calign)" >>"$work/cases$version.list"
  echo "#include \"$name.h\"" >>"$work/includes$version.list"
done

# The picture's own colours and alpha, by Pillow, in both versions' ARGB8888 data.
for pair in v9_argb8888:12 v8_argb8888:4; do
  name=${pair%:*}
  if tail -c +$((${pair#*:} + 1)) "$work/bin/$name.bin" | cmp -s - "$work/pic.bgra"; then pass; else
    fail "$name.bin: the data is not the picture's B, G, R, A"
  fi
done

# The test program, C99 and C++ alike: each descriptor against its .bin file (the directory is argv[1]).
cat >"$work/main.c" <<'MAIN'
#include "cases.h"
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#if LVGL_VERSION_MAJOR == 9
typedef lv_image_dsc_t dsc_t;
#define HEADER_BYTES 12
#else
typedef lv_img_dsc_t dsc_t;
#define HEADER_BYTES 4
#endif

static unsigned char file[1 << 16];

static int problem(const char *name, const char *what)
{
    printf("%s: %s\n", name, what);
    return 1;
}

static int check(const char *dir, const char *name, const dsc_t *d, unsigned cf, unsigned w, unsigned h,
                 unsigned stride, unsigned long data_size, unsigned align)
{
    char path[4096];
    unsigned char header[HEADER_BYTES];
    size_t size, i;
    int bad = 0;
    FILE *in;
    snprintf(path, sizeof path, "%s/%s.bin", dir, name);
    if (!(in = fopen(path, "rb")))
        return problem(name, "no .bin file");
    size = fread(file, 1, sizeof file, in);
    fclose(in);

    /* Bit-fields have no offsets: the header's bytes as the machine holds them. */
    if (sizeof d->header != HEADER_BYTES)
        return problem(name, "the descriptor's header is not the file's size");
    memcpy(header, &d->header, HEADER_BYTES);
    if (size < HEADER_BYTES || memcmp(header, file, HEADER_BYTES) != 0) {
        printf("%s: header bytes", name);
        for (i = 0; i < HEADER_BYTES; ++i)
            printf(" %02X/%02X", header[i], i < size ? file[i] : 0);
        printf(" (descriptor/file)\n");
        bad = 1;
    }
    if (d->data_size != size - HEADER_BYTES || d->data_size != data_size) {
        printf("%s: data_size %lu, the file's data %lu bytes, expected %lu\n", name, (unsigned long)d->data_size,
               (unsigned long)(size - HEADER_BYTES), data_size);
        bad = 1;
    } else if (memcmp(d->data, file + HEADER_BYTES, d->data_size) != 0) {
        for (i = 0; d->data[i] == file[HEADER_BYTES + i]; ++i) {
        }
        printf("%s: data byte %lu is %02X, the file's %02X\n", name, (unsigned long)i, d->data[i], file[HEADER_BYTES + i]);
        bad = 1;
    }

    if (d->header.cf != cf || d->header.w != w || d->header.h != h)
        bad |= problem(name, "cf, w or h is not the one converted");
#if LVGL_VERSION_MAJOR == 9
    if (d->header.magic != LV_IMAGE_HEADER_MAGIC || d->header.flags != 0 || d->header.stride != stride ||
        d->header.reserved_2 != 0)
        bad |= problem(name, "magic, flags, stride or reserved_2 is wrong");
#if LVGL_VERSION_MINOR >= 1
    if (d->reserved != NULL)
        bad |= problem(name, "reserved is set");
#endif
#if LVGL_VERSION_MINOR >= 3
    if (d->reserved_2 != NULL)
        bad |= problem(name, "reserved_2 is set");
#endif
#else
    (void)stride;
    if (d->header.always_zero != 0 || d->header.reserved != 0)
        bad |= problem(name, "always_zero or reserved is set");
#endif
    if ((uintptr_t)d->data % align != 0)
        bad |= problem(name, "the data is not aligned as asked");
    return bad;
}

int main(int argc, char **argv)
{
    int failed = 0, checked = 0;
    if (argc != 2)
        return 2;
#define X(name, cf, w, h, stride, size, align) \
    failed += check(argv[1], #name, &name, cf, w, h, stride, size, align); \
    ++checked;
    CASES
#undef X
    printf("%d of %d descriptors as their files\n", checked - failed, checked);
    return failed != 0;
}
MAIN

compilers=("gcc -std=c99" "clang -std=c99" "g++ -std=c++17" "g++ -std=c++20" "clang++ -std=c++17" "clang++ -std=c++20")
warnings=(-Wall -Wextra -Werror -pedantic)

# One compiler's program of a build (run in the background): its lines say PASS, or FAIL with what.
compile_and_run() {
  local dir=$1 version=$2 mode=$3 defines=$4 cc=$5 placed=$6; shift 6
  local what="LVGL $version $defines, $cc, $mode include" exe=$dir/test-${cc// /_} out lang=() include=(-I "$work/nested")
  [[ $mode == simple ]] && include=(-DLV_LVGL_H_INCLUDE_SIMPLE -I "$stub")
  [[ $cc == *++* ]] && lang=(-x c++)
  # shellcheck disable=SC2086
  if ! out=$(nice $cc "${warnings[@]}" $defines "${include[@]}" -I "$dir" -I "$work/src$version" \
    "${lang[@]}" "$work/main.c" "$@" -o "$exe" 2>&1); then
    printf '%s\n' "$out" | head -20
    echo "FAIL: $what: does not build"
    return
  fi
  if out=$("$exe" "$work/bin" 2>&1); then echo PASS; else
    printf '%s\n' "$out"
    echo "FAIL: $what: a descriptor differs from its file"
  fi
  # --c-section and --c-align: the array alone is in that section, so the section has its alignment.
  if ((placed)); then
    out=$(objdump -h -t "$exe")
    if grep -q '\.lvtest_images.*v9_gray4_placed_map' <<<"$out" &&
      grep -Eq '\.lvtest_images( +[0-9a-f]+){4} +2\*\*5$' <<<"$out"; then echo PASS; else
      echo "FAIL: $what: v9_gray4_placed_map is not in section .lvtest_images aligned to 32 bytes"
    fi
  fi
}

# build VERSION MODE "DEFINES" NAMES...: every source named, each its own translation unit, with the
# test main, by every compiler (two at a time), LVGL included the MODE way (simple or nested).
build() {
  local version=$1 mode=$2 defines=$3; shift 3
  local dir=$work/build-$((++builds)) cc name placed=0 sources=()
  mkdir -p "$dir"
  {
    for name in "$@"; do grep "\"$name.h\"" "$work/includes$version.list"; done
    echo "#define CASES \\"
    for name in "$@"; do grep "X($name," "$work/cases$version.list" | sed 's/$/ \\/'; done
    echo
  } >"$dir/cases.h"
  for name in "$@"; do sources+=("$work/src$version/$name.c"); done
  [[ " $* " == *" v9_gray4_placed "* ]] && placed=1
  for cc in "${compilers[@]}"; do
    while (($(jobs -rp | wc -l) >= 2)); do wait -n; done
    compile_and_run "$dir" "$version" "$mode" "$defines" "$cc" "$placed" "${sources[@]}" >"$dir/${cc// /_}.result" 2>&1 &
  done
}
builds=0

v9=() v8=()
for line in "${cases[@]}"; do
  read -r name version _ <<<"$line"
  if [[ $version == 9 ]]; then v9+=("$name"); else v8+=("$name"); fi
done
# 9.0 has no reserved member, 9.1 and 9.2 one, 9.3 on two. The way LVGL is included alternates, so
# every compiler takes both for each version.
build 9 simple "-DLVGL_VERSION_MINOR=0" "${v9[@]}"
build 9 nested "-DLVGL_VERSION_MINOR=1" "${v9[@]}"
build 9 simple "-DLVGL_VERSION_MINOR=3" "${v9[@]}"
modes=(nested simple nested)
i=0
for config in 16/0 16/1 32/0; do
  names=()
  for name in "${v8[@]}"; do
    [[ $(v8_expect "${need_of[$name]}" "$config") == ok ]] && names+=("$name")
  done
  build 8 "${modes[i++]}" "-DLVGL_VERSION_MAJOR=8 -DLV_COLOR_DEPTH=${config%/*} -DLV_COLOR_16_SWAP=${config#*/}" "${names[@]}"
done

wait
for result in "$work"/build-*/*.result; do
  while IFS= read -r line; do
    case $line in
      PASS) pass ;;
      FAIL:*) fail "${line#FAIL: }" ;;
      *) echo "$line" >&2 ;;
    esac
  done <"$result"
done

# 8.3's guards: every source against each colour depth and swap in one compiler call; a source for
# another build stops with an #error naming it.
for config in 16/0 16/1 32/0 32/1 8/0; do
  out=$(cd "$work/src8" && nice gcc -std=c99 "${warnings[@]}" -DLVGL_VERSION_MAJOR=8 -DLV_COLOR_DEPTH="${config%/*}" \
    -DLV_COLOR_16_SWAP="${config#*/}" -DLV_LVGL_H_INCLUDE_SIMPLE -I "$stub" -fsyntax-only "${v8[@]/%/.c}" 2>&1)
  for name in "${v8[@]}"; do
    expect=$(v8_expect "${need_of[$name]}" "$config")
    mine=$(grep "^$name\.c:" <<<"$out")
    if [[ $expect == ok && -n $mine ]]; then
      printf '%s\n' "$mine"
      fail "$name.c does not build with LV_COLOR_DEPTH/LV_COLOR_16_SWAP $config"
    elif [[ $expect == error ]] && ! grep -q "#error \"$name: converted for LV_COLOR_" <<<"$mine"; then
      printf '%s\n' "$mine"
      fail "$name.c (for ${need_of[$name]}) builds with LV_COLOR_DEPTH/LV_COLOR_16_SWAP $config, or not with its #error"
    else
      pass
    fi
  done
done

echo "test-lvgl-sources: $passes passed, $failures failed"
exit $((failures > 0))
