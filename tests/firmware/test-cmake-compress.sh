#!/usr/bin/env bash
# pelmorin_add_images with COMPRESS: without LVGL the image is a block that the decoder the
# function adds restores, in the firmware's own build, to pelmorin-cli's raw target; with LVGL 9
# (against the test stand-in for LVGL's header) the descriptor is flagged compressed and its data
# is the compressed binary image's; COMPRESS with FRAMES stops the configuration with its message.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../support/testlib.sh"
stub=$root/tests/lvgl/stub
make_work

mkdir -p "$work/project"
/usr/bin/convert -size 40x10 gradient:navy-orange \( -size 12x4 xc:white -repage +5+3 \) -flatten \
  "$work/project/logo.png" || { echo "FAIL: ImageMagick" >&2; exit 1; }
{
  echo 'cmake_minimum_required(VERSION 3.20)'
  echo 'project(Compress LANGUAGES C)'
  echo "include(\"$root/cmake/PelmorinImages.cmake\")"
  echo 'set(LVGL_DIR "" CACHE PATH "")'
  echo 'set(METHOD rle CACHE STRING "")'
  echo 'set(EXTRA "" CACHE STRING "")'
  echo 'add_executable(show main.c)'
  echo 'if(LVGL_DIR)'
  echo '  target_compile_definitions(show PRIVATE LV_LVGL_H_INCLUDE_SIMPLE)'
  echo '  target_include_directories(show PRIVATE ${LVGL_DIR})'
  echo '  pelmorin_add_images(show SOURCES logo.png FORMAT rgb565 LVGL 9 COMPRESS ${METHOD} OPTIONS --size 40x10)'
  echo 'else()'
  echo '  pelmorin_add_images(show SOURCES logo.png FORMAT rgb565 COMPRESS ${METHOD} ${EXTRA} OPTIONS --size 40x10)'
  echo 'endif()'
} >"$work/project/CMakeLists.txt"
# Plain: the decoded data on stdout. LVGL: the header flags and data_size on stderr, the data on stdout.
cat >"$work/project/main.c" <<'MAIN'
#include "logo.h"
#include <stdio.h>
#ifdef LV_LVGL_H_INCLUDE_SIMPLE
int main(void)
{
    unsigned long i;
    fprintf(stderr, "%u %lu", (unsigned)logo.header.flags, (unsigned long)logo.data_size);
    for (i = 0; i < logo.data_size; ++i)
        putchar(logo.data[i]);
    return 0;
}
#else
#include "pelmorin_decode.h"
static uint8_t out[LOGO_SIZE];
int main(void)
{
    size_t made = pelmorin_decode(logo, LOGO_COMPRESSED_SIZE, out, sizeof out, 2);
    fwrite(out, 1, made, stdout);
    return made == LOGO_SIZE ? 0 : 1;
}
#endif
MAIN

"$cli" -f rgb565 --size 40x10 "$work/project/logo.png" "$work/expected.raw" || fail "pelmorin-cli failed"
for kind in plain-rle plain-lz4 lvgl-rle lvgl-lz4; do
  build=$work/build-$kind
  method=${kind#*-}
  args=(-DMETHOD="$method")
  [[ $kind == lvgl-* ]] && args+=(-DLVGL_DIR="$stub")
  if ! cmake -S "$work/project" -B "$build" -G Ninja -DPELMORIN_CLI="$cli" -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" "${args[@]}" \
    >"$work/out" 2>&1 || ! cmake --build "$build" >"$work/out" 2>&1; then
    cat "$work/out"
    fail "$kind: the build failed"
    continue
  fi
  if [[ $kind == plain-* ]]; then
    "$build/show" >"$work/shown.raw" || fail "$kind: the decoder refused the block"
    cmp -s "$work/shown.raw" "$work/expected.raw" || fail "$kind: the decoded data is not pelmorin-cli's raw target"
  else
    "$cli" -f rgb565 --size 40x10 --lvgl 9 --compress "$method" "$work/project/logo.png" "$work/logo.bin" || fail "$kind: pelmorin-cli failed"
    "$build/show" >"$work/shown.raw" 2>"$work/fields"
    tail -c +13 "$work/logo.bin" >"$work/expected-data"
    expected_fields="8 $(stat -c %s "$work/expected-data")"
    [[ $(cat "$work/fields") == "$expected_fields" ]] || fail "$kind: flags and data_size are '$(cat "$work/fields")', not '$expected_fields'"
    cmp -s "$work/shown.raw" "$work/expected-data" || fail "$kind: the descriptor's data is not the compressed binary image's"
  fi
done

if cmake -S "$work/project" -B "$work/build-frames" -G Ninja -DPELMORIN_CLI="$cli" -DEXTRA=FRAMES >"$work/out" 2>&1; then
  fail "COMPRESS with FRAMES was accepted"
elif ! tr -s ' \n' ' ' <"$work/out" | grep -q -- "COMPRESS compresses one image: not with FRAMES"; then
  cat "$work/out"
  fail "COMPRESS with FRAMES: not the message expected"
fi

((failures == 0)) && echo "test-cmake-compress: blocks built with COMPRESS rle and lz4, decoded in the build and as LVGL 9 descriptors; COMPRESS with FRAMES refused"
exit $((failures > 0))
