#!/usr/bin/env bash
# Fuzzes the engine with libFuzzer: every fuzz target (or those named) for SECONDS each.
#
#   scripts/fuzz.sh [SECONDS] [detect|load|convert ...]      (default: 600 s, all three)
#
# Builds build/fuzz (clang, AddressSanitizer, UndefinedBehaviorSanitizer; tests/fuzz/fuzz.cmake),
# seeds it with valid files of every kind, and keeps each target's grown corpus in
# build/fuzz/corpus/<target> for the next run. An input that crashes, leaks, hangs or takes
# too much memory is copied to tests/fuzz/regressions/<target>/, which the test command
# replays: commit it with the fix. Logs: build/fuzz/logs/<target>.log.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tree=$root/build/fuzz
all=(detect load convert)

seconds=600
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")
for t in "${targets[@]}"; do
  [[ " ${all[*]} " == *" $t "* ]] || { echo "fuzz.sh: unknown target '$t' (targets: ${all[*]})" >&2; exit 2; }
done

# Several runs may start at once (one target each): one builds, the others wait.
mkdir -p "$tree"
(
  flock 9
  # The initial cache only counts when the tree is configured afresh.
  [[ $root/tests/fuzz/fuzz.cmake -nt $tree/CMakeCache.txt ]] && rm -f "$tree/CMakeCache.txt"
  nice cmake -S "$root" -B "$tree" -G Ninja -C "$root/tests/fuzz/fuzz.cmake" >/dev/null
  nice cmake --build "$tree" --target make-seeds "${all[@]/#/fuzz-}"
  "$tree/bin/make-seeds" "$tree/seeds" >/dev/null
) 9>"$tree/.fuzz.lock"

# Limits: the tool must stay near 100 MB whatever it is given; no single allocation may
# pass 100 MB, and the whole process (sanitizer overhead included) 300 MB. An input that
# takes over 10 s under the sanitizers is a hang.
options=(
  -max_total_time="$seconds"
  -rss_limit_mb=300
  -malloc_limit_mb=100
  -timeout=10
  -max_len=65536
  -dict="$root/tests/fuzz/image.dict"
  -print_final_stats=1
)

# A smaller quarantine than AddressSanitizer's 256 MB keeps the process's size meaningful.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32}

failed=()
for t in "${targets[@]}"; do
  corpus=$tree/corpus/$t
  artifacts=$tree/artifacts/$t
  regressions=$root/tests/fuzz/regressions/$t
  mkdir -p "$corpus" "$artifacts" "$tree/logs"
  inputs=("$corpus" "$tree/seeds/$t")
  [[ -d $regressions ]] && inputs+=("$regressions")
  echo "fuzz.sh: fuzzing $t for ${seconds} s (log: $tree/logs/$t.log)"
  if nice "$tree/bin/fuzz-$t" "${options[@]}" -artifact_prefix="$artifacts/" "${inputs[@]}" >"$tree/logs/$t.log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$tree/logs/$t.log" | sed "s/^/fuzz.sh: $t: /"
  else
    failed+=("$t")
    tail -n 30 "$tree/logs/$t.log" >&2
  fi
  # Keep what it found, for the tests to replay.
  for found in "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*; do
    [[ -e $found ]] || continue
    mkdir -p "$regressions"
    cp "$found" "$regressions/"
    echo "fuzz.sh: $t: new regression tests/fuzz/regressions/$t/$(basename "$found")"
    rm "$found"
  done
done

if ((${#failed[@]})); then
  echo "fuzz.sh: failures in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz.sh: no crash, leak, hang or memory overrun in ${targets[*]} (${seconds} s each)"
