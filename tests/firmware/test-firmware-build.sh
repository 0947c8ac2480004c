#!/usr/bin/env bash
# Builds examples/firmware against an installed Pelmorin and against the source tree, with Ninja
# and with Unix Makefiles, and checks the arrays' words and what each rebuild runs; then builds it
# cross-compiled with the mingw toolchain, converting with the build machine's pelmorin-cli (and
# runs that program under wine when wine is installed).
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../support/testlib.sh"
tree=$(dirname "$bin")
toolchain=$root/cmake/mingw-w64.cmake
wine_run=${PELMORIN_WINE_RUN:-$root/scripts/wine-run.sh}
# A space in every path the builds see: the commands and depfiles must quote and escape them.
make_work "${TMPDIR:-/tmp}/pelmorin firmware.XXXXXX"
example="$work/firmware example"
prefix="$work/pre fix"
log=$work/converter.log

fail() { echo "FAIL [$scenario]: $*" >&2; failures=$((failures + 1)); }
say() { printf '\n== %s\n' "$*"; }

# CRC-32 of a file as gzip's trailer holds it.
crc32() { gzip -c "$1" | tail -c8 | od -An -tx4 -N4 | tr -d ' \n'; }

cp -r "$root/examples/firmware" "$example"
rm -f "$example/images/make-images.py"
# What the example's program must print: the options are those of examples/firmware/CMakeLists.txt.
"$cli" "$example/images/logo.png" "$work/logo.raw" &&
  "$cli" -f 18 --size 24x12 --big-endian "$example/images/battery.png" "$work/battery.raw" ||
  { echo "pelmorin-cli failed on the example's images" >&2; exit 1; }
expected_logo="logo 120x32 format 16 crc32 $(crc32 "$work/logo.raw") "
expected_battery="battery 24x12 format 18 crc32 $(crc32 "$work/battery.raw") address % 16 = 0"

say "installing Pelmorin from $tree"
cmake --install "$tree" --prefix "$prefix" >"$work/install.out" || { cat "$work/install.out"; exit 1; }
for file in bin/pelmorin-cli share/cmake/Pelmorin/PelmorinConfig.cmake \
  share/cmake/Pelmorin/PelmorinConfigVersion.cmake share/cmake/Pelmorin/PelmorinImages.cmake; do
  [[ -e $prefix/$file ]] || { echo "not installed: $file" >&2; exit 1; }
done
# The installed program logs each run, so the tests see which converter ran and how often.
mv "$prefix/bin/pelmorin-cli" "$prefix/bin/pelmorin-cli.real"
cat >"$prefix/bin/pelmorin-cli" <<WRAPPER
#!/bin/sh
printf '%s\n' "\$*" >>"$log"
exec "$prefix/bin/pelmorin-cli.real" "\$@"
WRAPPER
chmod +x "$prefix/bin/pelmorin-cli"
: >"$log"

# Builds quietly into $work/out; the output is shown when the build fails.
build() {
  if ! cmake --build "$1" -j2 >"$work/out" 2>&1; then
    cat "$work/out"
    fail "build of $1 failed"
    return 1
  fi
}

# The images converted by the last build, by file name, sorted: as the build announced them,
# and as the installed converter logged them (its runs) when it is the one used.
converted() {
  local announced ran
  announced=$(grep -o 'Converting image .*' "$work/out" | sed 's|.*/||' | sort | tr '\n' ' ')
  if [[ $scenario == installed* ]]; then
    ran=$(sed 's|.*/images/||; s| .*||' "$log" | sort | tr '\n' ' ')
    [[ $ran == "$announced" ]] || { echo "announced '$announced' but ran '$ran'"; return; }
  fi
  echo "$announced"
}

# Modification times of the generated files, the objects and the program.
stamps() {
  find "$1" \( -path "$1/pelmorin/*" -name '*.[ch]' -o -path "$1/CMakeFiles/firmware.dir/*" -name '*.o*' \
    -o -name 'firmware' -o -name 'firmware.exe' \) -printf '%P %T@\n' | sort
}

stamp() { grep "^$1 " <<<"$2"; }

# Runs the example's program (the command given) and checks what it prints.
check_program() {
  local output
  output=$("$@" | tr -d '\r')
  [[ $(sed -n 1p <<<"$output") == "$expected_logo"* ]] || fail "logo: '$(sed -n 1p <<<"$output")', expected '$expected_logo...'"
  [[ $(sed -n 2p <<<"$output") == "$expected_battery" ]] || fail "battery: '$(sed -n 2p <<<"$output")', expected '$expected_battery'"
}

# A fresh configure and build; then a touched image and a build with nothing changed.
native() { # label generator build-dir cmake-args...
  scenario=$1
  local generator=$2 dir=$3 before after
  shift 3
  say "$scenario"
  : >"$log"
  if ! cmake -S "$example" -B "$dir" -G "$generator" -DCMAKE_C_FLAGS=-Werror "$@" >"$work/out" 2>&1; then
    cat "$work/out"
    fail "configure failed"
    return
  fi
  build "$dir" || return
  [[ $(converted) == "battery.png logo.png " ]] || fail "first build converted '$(converted)'"
  [[ -f $dir/pelmorin/firmware/logo.h && -f $dir/pelmorin/firmware/battery.h ]] || fail "headers missing"
  check_program "$dir/firmware"

  before=$(stamps "$dir")
  sleep 0.01
  touch "$example/images/logo.png"
  : >"$log"
  build "$dir" || return
  after=$(stamps "$dir")
  [[ $(converted) == "logo.png " ]] || fail "after touching logo.png the build converted '$(converted)'"
  for file in pelmorin/firmware/{logo,battery}.{c,h}; do
    stamp $file "$before" >/dev/null && stamp $file "$after" >/dev/null || fail "no $file"
  done
  for file in pelmorin/firmware/battery.c pelmorin/firmware/battery.h; do
    [[ $(stamp $file "$before") == $(stamp $file "$after") ]] || fail "$file was rewritten"
  done
  for file in pelmorin/firmware/logo.c pelmorin/firmware/logo.h; do
    [[ $(stamp $file "$before") != $(stamp $file "$after") ]] || fail "$file was not made again"
  done
  check_program "$dir/firmware"

  before=$after
  : >"$log"
  build "$dir" || return
  [[ -z $(converted) ]] || fail "a build with nothing changed converted '$(converted)'"
  [[ $(stamps "$dir") == "$before" ]] || fail "a build with nothing changed touched: $(diff <(echo "$before") <(stamps "$dir") | grep '^>')"
  if [[ $generator == Ninja ]]; then
    grep -q 'no work to do' "$work/out" || fail "ninja found work: $(cat "$work/out")"
  fi
  ! grep -qE 'Building C|Linking' "$work/out" || fail "a build with nothing changed compiled: $(cat "$work/out")"
}

# With the installed package every conversion goes through the logging wrapper.
for generator in Ninja "Unix Makefiles"; do
  native "installed package, $generator" "$generator" "$work/installed $generator" -DCMAKE_PREFIX_PATH="$prefix"
done
for generator in Ninja "Unix Makefiles"; do
  native "source tree, $generator" "$generator" "$work/source $generator" -DPELMORIN_SOURCE_DIR="$root"
done

# Cross-compiled: the same arrays, made by the build machine's converter.
cross() { # label build-dir cmake-args...
  scenario=$1
  local dir=$2 file
  shift 2
  say "$scenario"
  : >"$log"
  if ! cmake -S "$example" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_C_FLAGS=-Werror "$@" \
    >"$work/out" 2>&1; then
    cat "$work/out"
    fail "configure failed"
    return
  fi
  build "$dir" || return
  [[ -f $dir/firmware.exe ]] || fail "no firmware.exe"
  [[ $(grep -c -- '--c-array' "$log") == 2 ]] || fail "the build machine's converter did not make both arrays: $(cat "$log")"
  [[ -z $(find "$dir" -name 'pelmorin-cli*.exe') ]] || fail "a Windows pelmorin-cli was built"
  for file in logo.c logo.h battery.c battery.h; do
    cmp -s "$dir/pelmorin/firmware/$file" "$work/installed Ninja/pelmorin/firmware/$file" ||
      fail "$file differs from the native build's"
  done
  if [[ -x $wine_run ]] && command -v wine >/dev/null; then
    check_program "$wine_run" "$dir/firmware.exe"
  fi
}

cross "installed package, cross-compiled" "$work/cross installed" -DCMAKE_PREFIX_PATH="$prefix"
cross "source tree, cross-compiled" "$work/cross source" -DPELMORIN_SOURCE_DIR="$root" \
  -DPELMORIN_CLI="$prefix/bin/pelmorin-cli"

# From a source tree without PELMORIN_CLI: the converter on PATH, or a clear refusal.
scenario="source tree, cross-compiled, converter on PATH"
say "$scenario"
if PATH="$prefix/bin:$PATH" cmake -S "$example" -B "$work/cross path" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DPELMORIN_SOURCE_DIR="$root" >"$work/out" 2>&1; then
  grep -qxF "PELMORIN_CLI:FILEPATH=$prefix/bin/pelmorin-cli" "$work/cross path/CMakeCache.txt" ||
    fail "PELMORIN_CLI is not the one on PATH: $(grep PELMORIN_CLI "$work/cross path/CMakeCache.txt")"
else
  cat "$work/out"
  fail "configure failed"
fi
scenario="source tree, cross-compiled, no converter"
say "$scenario"
if [[ -e /usr/bin/pelmorin-cli || -e /usr/local/bin/pelmorin-cli ]]; then
  echo "skipped: this machine has a pelmorin-cli installed"
elif PATH=/usr/bin:/bin cmake -S "$example" -B "$work/cross none" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DPELMORIN_SOURCE_DIR="$root" >"$work/out" 2>&1; then
  fail "configured without any pelmorin-cli for the build machine"
elif ! grep -q 'no pelmorin-cli that runs on this build machine' "$work/out"; then
  cat "$work/out"
  fail "not the expected refusal"
fi

# The Windows build's package where a mingw build finds it, as in a sysroot: its pelmorin-cli.exe
# is for the target, so the build machine's converter is used, or the configure stops.
windows_tree=$(dirname "${PELMORIN_WINDOWS_BIN:-$root/build/windows/bin}")
scenario="Windows package, cross-compiled"
if [[ ! -f $windows_tree/bin/pelmorin-cli.exe ]]; then
  say "$scenario"
  echo "skipped: no Windows tree built in $windows_tree"
elif ! cmake --install "$windows_tree" --prefix "$work/windows prefix" >"$work/out" 2>&1; then
  cat "$work/out"
  fail "install of the Windows tree failed"
else
  PATH="$prefix/bin:$PATH" cross "$scenario" "$work/cross windows" -DCMAKE_PREFIX_PATH="$work/windows prefix"
  grep -q "^Pelmorin_DIR:PATH=$work/windows prefix/" "$work/cross windows/CMakeCache.txt" ||
    fail "the Windows package was not the one found"
  if [[ -e /usr/bin/pelmorin-cli || -e /usr/local/bin/pelmorin-cli ]]; then
    echo "skipped the refusal: this machine has a pelmorin-cli installed"
  elif PATH=/usr/bin:/bin cmake -S "$example" -B "$work/cross windows only" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$work/windows prefix" >"$work/out" 2>&1; then
    fail "configured with only the Windows program to convert with"
  elif ! grep -q 'no pelmorin-cli that runs on this build machine' "$work/out"; then
    cat "$work/out"
    fail "not the expected refusal"
  fi
fi

if ((failures)); then
  echo "test-firmware-build: $failures failures" >&2
  exit 1
fi
echo "test-firmware-build: passed"
