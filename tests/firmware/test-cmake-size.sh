#!/usr/bin/env bash
# pelmorin_add_images's SIZE: icons of their own sizes (SIZE source) or of one size build into a
# program that holds each raw file's bytes; without SIZE the size stays 120x32 and another is
# refused at build time; a SIZE that is no size, or a size given twice, stops the configuration.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../support/testlib.sh"
make_work

mkdir -p "$work/project"
# Icons of two sizes: the test card drawn at each, as PNG.
"$cli" --test-card --size 48x48 --preview-scale 1 --preview "$work/project/big.png" || fail "no 48x48 icon"
"$cli" --test-card --size 21x13 --preview-scale 1 --preview "$work/project/small.png" || fail "no 21x13 icon"
cat >"$work/project/main.c" <<'MAIN'
#include "big.h"
#include <stdio.h>
#ifdef BOTH
#include "small.h"
#endif
int main(void)
{
    fwrite(big, 1, sizeof big, stdout);
#ifdef BOTH
    fwrite(small, 1, sizeof small, stdout);
#endif
    return 0;
}
MAIN

# configure_and_build NAME ARGUMENTS-OF-pelmorin_add_images [COMPILE-DEFINITION]: the log in $work/NAME.log.
configure_and_build() {
  local name=$1 arguments=$2 define=${3:-}
  {
    echo 'cmake_minimum_required(VERSION 3.20)'
    echo 'project(Size LANGUAGES C)'
    echo "include(\"$root/cmake/PelmorinImages.cmake\")"
    echo 'add_executable(show main.c)'
    [[ -n $define ]] && echo "target_compile_definitions(show PRIVATE $define)"
    echo "pelmorin_add_images(show $arguments)"
  } >"$work/project/CMakeLists.txt"
  cmake -S "$work/project" -B "$work/build-$name" -G Ninja -DPELMORIN_CLI="$cli" >"$work/$name.log" 2>&1 &&
    cmake --build "$work/build-$name" >>"$work/$name.log" 2>&1
}

# expect_bytes NAME RAW-FILES...: the program prints exactly these files' bytes.
expect_bytes() {
  local name=$1; shift
  cat "$@" >"$work/expected.raw"
  "$work/build-$name/show" >"$work/shown.raw"
  cmp -s "$work/shown.raw" "$work/expected.raw" || fail "$name: the arrays do not hold the raw files"
}

"$cli" -f rgb565 --size 48x48 "$work/project/big.png" "$work/big.raw"
"$cli" -f rgb565 --size 21x13 "$work/project/small.png" "$work/small.raw"

if configure_and_build source "SOURCES big.png small.png FORMAT rgb565 SIZE source" BOTH; then
  expect_bytes source "$work/big.raw" "$work/small.raw"
else
  cat "$work/source.log"; fail "SIZE source: the build failed"
fi
if configure_and_build one "SOURCES big.png FORMAT rgb565 SIZE 48x48"; then
  expect_bytes one "$work/big.raw"
else
  cat "$work/one.log"; fail "SIZE 48x48: the build failed"
fi
# Without SIZE, the converter's default: 120x32, and the 48x48 icon is refused when it is built.
if configure_and_build default "SOURCES big.png FORMAT rgb565"; then
  fail "without SIZE a 48x48 icon was converted"
elif ! grep -q "Wrong dimensions (not 32x120). (the image is 48x48)" "$work/default.log"; then
  cat "$work/default.log"; fail "without SIZE: not the tool's refusal"
fi

# refused NAME ARGUMENTS MESSAGE: the configuration stops with MESSAGE.
refused() {
  if configure_and_build "$1" "$2"; then
    fail "$1: accepted"
  elif ! tr -s ' \n' ' ' <"$work/$1.log" | grep -qF "$3"; then
    cat "$work/$1.log"; fail "$1: not the message expected ($3)"
  fi
}
refused not-a-size "SOURCES big.png SIZE 48" "SIZE must be WIDTHxHEIGHT (such as 48x48) or source, not '48'"
refused twice "SOURCES big.png SIZE 48x48 OPTIONS --size 48x48" "the size is given twice, as SIZE and in OPTIONS"

((failures == 0)) && echo "test-cmake-size: SIZE source and SIZE 48x48 built, the default refused a 48x48 icon, two wrong SIZEs stopped"
exit $((failures > 0))
