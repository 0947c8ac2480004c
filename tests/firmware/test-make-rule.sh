#!/usr/bin/env bash
# The README's Make rule run for real, and dependency files read by GNU Make and Ninja for a
# source whose name holds a space, '#', '$' and ':': each tool converts again exactly when the
# source changes.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../support/testlib.sh"
make_work
export PATH="$bin:$PATH"
fail() { echo "FAIL [$step]: $*" >&2; failures=$((failures + 1)); }

# Runs a build tool in $work/DIR quietly; its output is in $work/out.
run() { # dir command...
  local dir=$1
  shift
  (cd "$work/$dir" && "$@") >"$work/out" 2>&1 || { cat "$work/out"; fail "$* failed"; }
}
conversions() { grep -c '^pelmorin-cli \|^CONVERT$' "$work/out"; }

step="README's Make rule"
mkdir -p "$work/rule/art"
cp "$root/examples/firmware/images/logo.png" "$work/rule/art/logo.png"
cp "$root/examples/firmware/images/logo.png" "$work/rule/art/splash.png"
{
  echo 'all: images/logo.c images/splash.c'
  sed -n '/^```make$/,/^```$/p' "$root/README.md" | sed '1d;$d'
} >"$work/rule/Makefile"
grep -q -- '--depfile' "$work/rule/Makefile" || fail "no Make rule in README.md"
run rule make
[[ $(conversions) == 2 ]] || fail "first make: $(cat "$work/out")"
for file in logo.c logo.h logo.d splash.c splash.h splash.d; do
  [[ -s $work/rule/images/$file ]] || fail "no images/$file"
done
grep -qx '#include "logo.h"' "$work/rule/images/logo.c" || fail "logo.c does not include its header"
sleep 0.01
touch "$work/rule/art/splash.png"
run rule make
[[ $(conversions) == 1 ]] && grep -q 'splash.png' "$work/out" || fail "after touching splash.png: $(cat "$work/out")"
run rule make
grep -q 'Nothing to be done' "$work/out" || fail "nothing changed, yet: $(cat "$work/out")"

# The rules below name no prerequisite: only the dependency file links the target to its source.
odd='art/my #1 $pic:v2.png'
for tool in make ninja; do
  step="dependency file read by $tool"
  mkdir -p "$work/$tool/art"
  cp "$root/examples/firmware/images/logo.png" "$work/$tool/$odd"
  if [[ $tool == make ]]; then
    printf '%s\n' 'out.c:' \
      "	@echo CONVERT; pelmorin-cli --c-array --depfile out.d '${odd//\$/\$\$}' out.c" \
      '-include out.d' >"$work/make/Makefile"
  else
    printf '%s\n' 'rule convert' \
      "  command = echo CONVERT && pelmorin-cli --c-array --depfile out.d '${odd//\$/\$\$}' out.c" \
      '  depfile = out.d' '  deps = gcc' 'build out.c: convert' >"$work/ninja/build.ninja"
  fi
  run $tool $tool
  [[ $(conversions) == 1 ]] || fail "first build: $(cat "$work/out")"
  run $tool $tool
  [[ $(conversions) == 0 ]] || fail "converted again with nothing changed: $(cat "$work/out")"
  sleep 0.01
  touch "$work/$tool/$odd"
  run $tool $tool
  [[ $(conversions) == 1 ]] || fail "the touched source was not converted again: $(cat "$work/out")"
  if [[ $tool == ninja ]]; then
    run ninja ninja -t deps out.c
    grep -qxF "    $odd" "$work/out" || fail "ninja read the dependency as: $(cat "$work/out")"
  fi
done

if ((failures)); then
  echo "test-make-rule: $failures failures" >&2
  exit 1
fi
echo "test-make-rule: passed"
