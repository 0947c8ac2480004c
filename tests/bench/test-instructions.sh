#!/usr/bin/env bash
# The cost of one run, held by a count rather than a time: the user-space instructions of
# `pelmorin-cli src.png out.raw` on a 120 x 32 PNG of random pixels (bench/instructions.sh --png,
# callgrind) may exceed the figure recorded in docs/performance.md by at most 25 %. The count is
# the same on every run of the same build, so this passes or fails the same way every time; it
# is recorded for the linux preset's pelmorin-cli (RelWithDebInfo, static), and another kind of
# build is refused rather than compared.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../support/testlib.sh"
doc=$root/docs/performance.md
fail() { echo "FAIL: $*" >&2; exit 1; }

command -v valgrind >/dev/null || fail "valgrind is missing (scripts/setup.sh installs it)"
[[ -x $bin/pelmorin-cli ]] || fail "no $bin/pelmorin-cli"
cache=$bin/../CMakeCache.txt
grep -qx 'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo' "$cache" 2>/dev/null ||
  fail "$bin/pelmorin-cli is not a RelWithDebInfo build (the linux preset's), which the recorded figure is for"
if readelf -lW "$bin/pelmorin-cli" | grep -q 'INTERP'; then
  fail "$bin/pelmorin-cli is linked dynamically; the recorded figure is for the static one (PELMORIN_STATIC_CLI)"
fi

# The one line of docs/performance.md that holds the figure.
lines=$(grep -c 'Recorded one-file PNG run: [0-9][0-9,]* instructions' "$doc")
[[ $lines == 1 ]] || fail "docs/performance.md must hold exactly one line 'Recorded one-file PNG run: N instructions' (found $lines)"
recorded=$(sed -n 's/.*Recorded one-file PNG run: \([0-9][0-9,]*\) instructions.*/\1/p' "$doc" | tr -d ,)
limit=$((recorded + recorded / 4))

counted=$("$root/bench/instructions.sh" --png "$bin/..") || fail "bench/instructions.sh --png failed"
[[ $counted =~ ^[0-9]+$ ]] || fail "no count from bench/instructions.sh --png: '$counted'"
# The guard stands on the count being the same every time: a second run, from another work
# folder, must give the same number.
again=$("$root/bench/instructions.sh" --png "$bin/..") || fail "bench/instructions.sh --png failed"
[[ $again == "$counted" ]] || fail "two counts of the same run differ: $counted and $again"
echo "one-file PNG run: $counted instructions (recorded $recorded, limit $limit)"
if ((counted > limit)); then
  fail "one-file PNG run: $counted user-space instructions, more than 25 % over the recorded $recorded (limit $limit).
Find what a run now computes that it need not (callgrind_annotate on a run of bench/instructions.sh's
input). When a feature truly needs it, record the new count of bench/instructions.sh --png (the
linux preset's build) in docs/performance.md, section \"Instructions of a run\", on the line
'Recorded one-file PNG run: N instructions', with the date and commit in its table."
fi
echo "PASS"
