#!/usr/bin/env bash
# pelmorin_add_images with FRAMES: an animated GIF builds into a program that holds every frame as
# pelmorin-cli --frames's raw target has them, with the frame macros and the delays; an LVGL 9
# build against the test stand-in for LVGL's header gets a descriptor a frame; --frames in OPTIONS
# stops the configuration with its message.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../support/testlib.sh"
stub=$root/tests/lvgl/stub
make_work

mkdir -p "$work/project"
# Four frames of 24 x 12, shown 100, 200, 0 and 70 ms, the later ones holding only what changed.
/usr/bin/convert -size 24x12 xc:navy \( -size 8x6 xc:orange -repage +2+3 \) \( -size 6x4 xc:lime -repage +14+1 \) \
  \( -size 3x3 xc:white -repage +20+8 \) -set delay '%[fx:t==0?10:t==1?20:t==2?0:7]' "$work/project/spin.gif" ||
  { echo "FAIL: ImageMagick" >&2; exit 1; }
{
  echo 'cmake_minimum_required(VERSION 3.20)'
  echo 'project(Frames LANGUAGES C)'
  echo "include(\"$root/cmake/PelmorinImages.cmake\")"
  echo 'set(LVGL_DIR "" CACHE PATH "")'
  echo 'set(EXTRA "" CACHE STRING "")'
  echo 'add_executable(show main.c)'
  echo 'if(LVGL_DIR)'
  echo '  target_compile_definitions(show PRIVATE LV_LVGL_H_INCLUDE_SIMPLE)'
  echo '  target_include_directories(show PRIVATE ${LVGL_DIR})'
  echo '  pelmorin_add_images(show SOURCES spin.gif FORMAT rgb565 LVGL 9 FRAMES OPTIONS --size 24x12 ${EXTRA})'
  echo 'else()'
  echo '  pelmorin_add_images(show SOURCES spin.gif FORMAT rgb565 FRAMES OPTIONS --size 24x12 ${EXTRA})'
  echo 'endif()'
} >"$work/project/CMakeLists.txt"
# Prints the frame macros and delays on stderr, and every frame's bytes on stdout.
cat >"$work/project/main.c" <<'MAIN'
#include "spin.h"
#include <stdio.h>
int main(void)
{
    unsigned long i, n;
    fprintf(stderr, "%d", SPIN_FRAMES);
    for (n = 0; n < SPIN_FRAMES; ++n)
        fprintf(stderr, " %lu", (unsigned long)spin_DELAYS_MS[n]);
#ifdef LV_LVGL_H_INCLUDE_SIMPLE
    for (n = 0; n < SPIN_FRAMES; ++n)
        for (i = 0; i < spin[n]->data_size; ++i)
            putchar(spin[n]->data[i]);
#else
    fprintf(stderr, " %d", SPIN_FRAME_SIZE);
    for (i = 0; i < sizeof spin; ++i)
        putchar(((const unsigned char *)spin)[i]);
#endif
    return 0;
}
MAIN

"$cli" --frames -f rgb565 --size 24x12 "$work/project/spin.gif" "$work/expected.raw" || fail "pelmorin-cli --frames failed"
for kind in plain lvgl; do
  build=$work/build-$kind
  args=()
  [[ $kind == lvgl ]] && args=(-DLVGL_DIR="$stub")
  if ! cmake -S "$work/project" -B "$build" -G Ninja -DPELMORIN_CLI="$cli" -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" "${args[@]}" \
    >"$work/out" 2>&1 || ! cmake --build "$build" >"$work/out" 2>&1; then
    cat "$work/out"
    fail "$kind: the build failed"
    continue
  fi
  "$build/show" >"$work/shown.raw" 2>"$work/macros"
  expected_macros="4 100 200 0 70"
  [[ $kind == plain ]] && expected_macros+=" 288"
  [[ $(cat "$work/macros") == "$expected_macros" ]] || fail "$kind: frames and delays are '$(cat "$work/macros")', not '$expected_macros'"
  # LVGL 9's RGB565 is the raw target's rgb565 rows, top row first.
  cmp -s "$work/shown.raw" "$work/expected.raw" || fail "$kind: the frames are not pelmorin-cli --frames's raw target"
done

if cmake -S "$work/project" -B "$work/build-twice" -G Ninja -DPELMORIN_CLI="$cli" -DEXTRA=--frames >"$work/out" 2>&1; then
  fail "--frames in OPTIONS was accepted"
elif ! tr -s ' \n' ' ' <"$work/out" | grep -q -- "--frames is set by the function itself (.* FRAMES for every frame)"; then
  cat "$work/out"
  fail "--frames in OPTIONS: not the message expected"
fi

((failures == 0)) && echo "test-cmake-frames: an animated GIF built with FRAMES, plain and LVGL 9; --frames in OPTIONS refused"
exit $((failures > 0))
