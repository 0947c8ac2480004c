#!/usr/bin/env bash
# pelmorin_add_images with every FORMAT pelmorin-cli takes: the function's list of names is the
# tool's own, each builds into a program that holds the raw file's bytes, and a name the tool does
# not know stops the configuration with the list.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../support/testlib.sh"
make_work

# The names --help lists under --format, as they appear at the start of their lines.
mapfile -t formats < <("$cli" --help | sed -n '/^  -f, --format FORMAT/,/^  --/p' | sed -n 's/^ *\([0-9a-z]\+\)  .*/\1/p')
((${#formats[@]} >= 14)) || fail "pelmorin-cli --help lists ${#formats[@]} formats: ${formats[*]}"

mkdir -p "$work/project"
cp "$root/examples/firmware/images/battery.png" "$work/project/icon.png"
{
  echo 'cmake_minimum_required(VERSION 3.20)'
  echo 'project(Formats LANGUAGES C)'
  echo "include(\"$root/cmake/PelmorinImages.cmake\")"
  echo 'set(FORMAT "" CACHE STRING "")'
  echo 'add_executable(show main.c)'
  echo 'pelmorin_add_images(show SOURCES icon.png FORMAT ${FORMAT} OPTIONS --size 24x12)'
} >"$work/project/CMakeLists.txt"
cat >"$work/project/main.c" <<'MAIN'
#include "icon.h"
#include <stdio.h>
int main(void)
{
    unsigned long i;
    const unsigned char *bytes = (const unsigned char *)icon;
    for (i = 0; i < sizeof icon; ++i)
        putchar(bytes[i]);
    return 0;
}
MAIN

for format in "${formats[@]}"; do
  build=$work/build-$format
  if ! cmake -S "$work/project" -B "$build" -G Ninja -DPELMORIN_CLI="$cli" -DFORMAT="$format" >"$work/out" 2>&1 ||
    ! cmake --build "$build" >"$work/out" 2>&1; then
    cat "$work/out"
    fail "FORMAT $format: the build failed"
    continue
  fi
  "$cli" -f "$format" --size 24x12 "$work/project/icon.png" "$work/expected.raw"
  # The program prints the array's bytes as a little-endian machine holds them: the raw file's.
  "$build/show" >"$work/shown.raw"
  cmp -s "$work/shown.raw" "$work/expected.raw" || fail "FORMAT $format: the array does not hold the raw file"
done

if cmake -S "$work/project" -B "$work/build-bogus" -G Ninja -DPELMORIN_CLI="$cli" -DFORMAT=rgb555 >"$work/out" 2>&1; then
  fail "FORMAT rgb555 was accepted"
elif ! tr -s ' \n' ' ' <"$work/out" | grep -q "FORMAT must be one of 16, 18, rgb565, .* gray8, not 'rgb555'"; then
  cat "$work/out"
  fail "FORMAT rgb555: not the message expected"
fi

((failures == 0)) && echo "test-cmake-formats: ${#formats[@]} formats built by pelmorin_add_images, an unknown one refused"
exit $((failures > 0))
