#!/usr/bin/env bash
# pelmorin_add_images with LVGL, built against the test stand-in for LVGL's header: examples/lvgl
# prints its descriptor as pelmorin-cli's binary LVGL file of the same picture has it (and its
# depfile keeps rebuilds to what changed); LVGL 8 and 9 images of several formats hold that file's
# header and data; a version other than 8 or 9, LVGL without FORMAT and --lvgl in OPTIONS stop the
# configuration with their message.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../support/testlib.sh"
stub=$root/tests/lvgl/stub
# A space in the paths, as users' trees have: the commands must quote them.
make_work "${TMPDIR:-/tmp}/pelmorin lvgl.XXXXXX"
built=0

[[ -f $stub/lvgl.h && -f $stub/CMakeLists.txt ]] || { echo "no LVGL stand-in in $stub" >&2; exit 1; }

# Configures and builds quietly into $work/out, shown when either fails.
configure_and_build() { # source build cmake-args...
  local source=$1 build=$2
  shift 2
  if ! cmake -S "$source" -B "$build" -G Ninja -DPELMORIN_CLI="$cli" -DCMAKE_C_FLAGS=-Werror "$@" >"$work/out" 2>&1 ||
    ! cmake --build "$build" >"$work/out" 2>&1; then
    cat "$work/out"
    return 1
  fi
}

# --- examples/lvgl, from the source tree, with the logo beside it where it looks for it.
mkdir -p "$work/examples/firmware"
cp -r "$root/examples/lvgl" "$work/examples/lvgl"
cp -r "$root/examples/firmware/images" "$work/examples/firmware/images"
logo=$work/examples/firmware/images/logo.png
# The options are those of examples/lvgl/CMakeLists.txt; the header and data as LVGL's file has them.
"$cli" --lvgl 9 -f rgb565 "$logo" "$work/logo.bin" || { echo "pelmorin-cli failed on the logo" >&2; exit 1; }
expected=$(python3 - "$work/logo.bin" <<'PY'
import struct, sys, zlib
image = open(sys.argv[1], "rb").read()
magic, cf, flags, w, h, stride, _ = struct.unpack("<BBHHHHH", image[:12])
data = image[12:]
print(f"logo: magic 0x{magic:02x} cf 0x{cf:02x} flags {flags} w {w} h {h} stride {stride} "
      f"data_size {len(data)} crc32 {zlib.crc32(data):08x}")
PY
)
example=$work/example
if configure_and_build "$work/examples/lvgl" "$example" -DPELMORIN_SOURCE_DIR="$root" -DLVGL_DIR="$stub"; then
  [[ $("$example/app") == "$expected" ]] || fail "examples/lvgl printed '$("$example/app")', expected '$expected'"
  cmake --build "$example" >"$work/out" 2>&1
  grep -q 'no work to do' "$work/out" || fail "examples/lvgl: a build with nothing changed found work: $(cat "$work/out")"
  sleep 0.01
  touch "$logo"
  cmake --build "$example" >"$work/out" 2>&1
  grep -q 'Converting image .*logo.png' "$work/out" || fail "examples/lvgl: the touched logo was not converted again"
  [[ $("$example/app") == "$expected" ]] || fail "examples/lvgl after the rebuild printed '$("$example/app")'"
else
  fail "examples/lvgl did not build against the stand-in"
fi

# --- A program that writes its image's header and data as they lie in memory: on this
# little-endian machine, the bytes of LVGL's binary file.
project=$work/project
mkdir -p "$project"
cp "$root/examples/firmware/images/battery.png" "$project/icon.png"
{
  echo 'cmake_minimum_required(VERSION 3.20)'
  echo 'project(Lvgl LANGUAGES C)'
  echo "include(\"$root/cmake/PelmorinImages.cmake\")"
  echo "add_subdirectory(\"$stub\" lvgl)"
  echo 'set(ARGS "" CACHE STRING "pelmorin_add_images arguments after SOURCES")'
  echo 'set(DEFINES "" CACHE STRING "the LVGL build the program is for")'
  echo 'add_executable(show main.c)'
  echo 'set_target_properties(show PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)'
  echo 'target_compile_options(show PRIVATE -Wall -Wextra)'
  echo 'target_compile_definitions(show PRIVATE LV_LVGL_H_INCLUDE_SIMPLE ${DEFINES})'
  echo 'target_link_libraries(show PRIVATE lvgl)'
  echo 'pelmorin_add_images(show SOURCES icon.png ${ARGS})'
} >"$project/CMakeLists.txt"
cat >"$project/main.c" <<'MAIN'
#include "icon.h"
#include <stdio.h>
int main(void)
{
    fwrite(&icon.header, sizeof icon.header, 1, stdout);
    fwrite(icon.data, 1, icon.data_size, stdout);
    return 0;
}
MAIN

# version, format, pelmorin-cli options, the LVGL build's settings
cases=(
  "9|rgb565a8||"
  "9|gray4|--row-align 16|"
  "9|rgb565||LVGL_VERSION_MINOR=0"
  "8|rgb565||LVGL_VERSION_MAJOR=8;LV_COLOR_DEPTH=16"
  "8|rgb565|--big-endian|LVGL_VERSION_MAJOR=8;LV_COLOR_DEPTH=16;LV_COLOR_16_SWAP=1"
  "8|argb8888||LVGL_VERSION_MAJOR=8;LV_COLOR_DEPTH=32"
)
for case in "${cases[@]}"; do
  IFS='|' read -r version format options defines <<<"$case"
  name="LVGL $version $format${options:+ $options}${defines:+ ($defines)}"
  build=$work/build-$((++built))
  read -ra words <<<"--size 24x12 $options"
  args="FORMAT;$format;LVGL;$version;OPTIONS;$(IFS=';'; echo "${words[*]}")"
  if ! configure_and_build "$project" "$build" -DARGS="$args" -DDEFINES="$defines"; then
    fail "$name: the build failed"
    continue
  fi
  "$cli" --lvgl "$version" -f "$format" "${words[@]}" "$project/icon.png" "$work/expected.bin"
  "$build/show" >"$work/shown.bin"
  cmp -s "$work/shown.bin" "$work/expected.bin" || fail "$name: the descriptor does not hold the binary file's header and data"
done

# pelmorin_add_images arguments after SOURCES, and the start of the message they must stop with.
refusals=(
  "FORMAT;rgb565;LVGL;7|LVGL must be 8 or 9, not '7'"
  "FORMAT;rgb565;LVGL|LVGL must be 8 or 9, not ''"
  "LVGL;9|LVGL 9 needs a FORMAT"
  "FORMAT;rgb565;LVGL;9;OPTIONS;--lvgl;8|--lvgl is set by the function itself"
  "FORMAT;rgb565;OPTIONS;--lvgl=9|--lvgl=9 is set by the function itself"
)
for refusal in "${refusals[@]}"; do
  IFS='|' read -r args message <<<"$refusal"
  if cmake -S "$project" -B "$work/refused" -G Ninja -DPELMORIN_CLI="$cli" -DARGS="$args" >"$work/out" 2>&1; then
    fail "'$args' was accepted"
  elif ! tr -s ' \n' ' ' <"$work/out" | grep -qF "pelmorin_add_images: $message"; then
    cat "$work/out"
    fail "'$args': not the message expected ('$message')"
  fi
  rm -rf "$work/refused"
done

((failures == 0)) && echo "test-cmake-lvgl: examples/lvgl and ${#cases[@]} LVGL images built, ${#refusals[@]} wrong uses refused"
exit $((failures > 0))
