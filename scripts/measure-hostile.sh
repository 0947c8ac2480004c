#!/usr/bin/env bash
# Peak memory and time of pelmorin-cli on every file of the hostile corpus, measured with GNU
# time; prints the worst files and fails when one needs over 100 MiB or over a second.
#
#   scripts/measure-hostile.sh [BUILD_TREE]      (default: build/linux)
#
# Times are the best of three runs of each of the slowest files, so a busy machine weighs less.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tree=${1:-$root/build/linux}
[[ -x /usr/bin/time ]] || { echo "measure-hostile.sh: needs GNU time (Debian package 'time')" >&2; exit 2; }
nice cmake --build "$tree" --target pelmorin-cli make-hostile >/dev/null
cli=$tree/bin/pelmorin-cli
work=$tree/measure-hostile
rm -rf "$work"
mkdir -p "$work"
"$tree/bin/make-hostile" "$work/corpus" >/dev/null

# One run: "<peak KB> <wall s> <cpu s>" of the command line converting the file.
# (GNU time puts a line about the exit status first when it is not 0: the figures are the last line.)
measure() {
  /usr/bin/time -f '%M %e %U %S' -o "$work/time" "$cli" "$work/corpus/$1" "$work/target" </dev/null >/dev/null 2>&1 || true
  awk 'END {printf "%d %.2f %.2f\n", $1, $2, $3 + $4}' "$work/time"
}

while IFS=$'\t' read -r name _; do
  printf '%s %s\n' "$(measure "$name")" "$name"
done <"$work/corpus/manifest.tsv" >"$work/all"

# The slowest again, twice, keeping each one's best wall time. (Sorted into files first: head
# leaving a pipe early would stop the script under pipefail.)
sort -k1,1nr "$work/all" >"$work/by-memory"
sort -k2,2nr "$work/all" >"$work/by-time"
head -n 12 "$work/by-time" | while read -r _ _ _ name; do
  best=$(for _ in 1 2 3; do measure "$name"; done | sort -k2,2n | head -n 1)
  printf '%s %s\n' "$best" "$name"
done >"$work/slowest"

count=$(wc -l <"$work/all")
echo "hostile corpus: $count files through $cli"
echo
echo "Most memory (peak resident set):"
head -n 8 "$work/by-memory" | awk '{printf "  %6.1f MiB  %5.2f s  %s\n", $1 / 1024, $2, $4}'
echo
echo "Slowest (best of three, wall clock; processor time beside it):"
sort -k2,2nr "$work/slowest" | awk 'NR <= 8 {printf "  %5.2f s (cpu %5.2f s)  %6.1f MiB  %s\n", $2, $3, $1 / 1024, $4}'
echo

over=$(awk '$1 > 100 * 1024 {print "  over 100 MiB: " $4}' "$work/all"; awk '$2 > 1.0 {print "  over 1 s: " $4}' "$work/slowest")
if [[ -n $over ]]; then
  echo "Over the limits:"
  echo "$over"
  exit 1
fi
echo "Every file within 100 MiB and 1 s."
