#!/usr/bin/env bash
# Fuzzes the engine and the command line with libFuzzer: every fuzz target (or those named) for
# SECONDS each, from a random seed, or a fixed number of inputs from a fixed seed (--check).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (default: 600 s, every target)
#   scripts/fuzz.sh --check [TARGET...]       (the test command's short run, see below)
#   scripts/fuzz.sh --keep [TARGET...]        (no fuzzing: only minimise, see below)
#   targets: detect load convert web raw args decode
#
# Builds build/fuzz (clang, AddressSanitizer, UndefinedBehaviorSanitizer; tests/fuzz/fuzz.cmake)
# and starts each target from the corpus kept in the repository (tests/fuzz/corpus/<target>),
# the seeds make-seeds writes, and the regressions.
#
# By default the grown corpus stays in build/fuzz/corpus/<target> for the next run, and
# afterwards the inputs that reach code the seeds do not are minimised (libFuzzer's -merge=1, by
# edges reached, not how often) into tests/fuzz/corpus/<target>, for the test command to replay
# and to start from: commit it. An input that crashes,
# leaks, hangs or takes too much memory is copied to tests/fuzz/regressions/<target>/, which the
# test command replays too: commit it with the fix.
#
# --check: the test command's short run (tests/fuzz/test-fuzz.sh), repeatable: each target runs a
# fixed number of inputs (check_runs below, about a minute each on the 2-core build machine) from
# a fixed seed, its starting inputs in a fixed order, at the same addresses every run (setarch -R,
# where the system allows it: some decoding paths depend on where memory lies), without the
# comparison-guided mutations (-use_cmp=0: they feed on values that change from run to run, such
# as the scratch folder's process number) and without rereading its corpus folder every second
# (-reload=0: when that happens depends on the clock). So the same tree finds the same things
# every time: a finding cannot come and go between two runs of the test command. It leaves the repository as it is:
# its corpus grows in a folder of its own that is emptied first, and findings stay in
# build/fuzz/artifacts/<target>. The random, timed runs are for campaigns.
#
# Logs: build/fuzz/logs/<target>.log. Each target's last line of figures (runs, coverage) is
# printed at the end.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tree=$root/build/fuzz
all=(detect load convert web raw args decode)

check=0
keep_only=0
case ${1:-} in
  --check) check=1; shift ;;
  --keep) keep_only=1; shift ;;
esac
seconds=600
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then
  ((check)) && { echo "fuzz.sh: --check runs a fixed number of inputs; SECONDS is for campaigns" >&2; exit 2; }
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
  nice cmake --build "$tree" -j "$(nproc)" --target make-seeds "${all[@]/#/fuzz-}"
  "$tree/bin/make-seeds" "$tree/seeds" >/dev/null
) 9>"$tree/.fuzz.lock"

# Limits: the tool must stay near 100 MB whatever it is given; no single allocation may
# pass 100 MB, and the whole process (sanitizer overhead included) 300 MB. An input that
# takes over 10 s under the sanitizers is a hang.
limits=(-rss_limit_mb=300 -malloc_limit_mb=100 -timeout=10)

# Each target's longest input and dictionary: whole files for the engine's targets, a raw file
# of up to 128 x 128 18-bit words, an argument list, a compressed block.
max_len() { case $1 in args) echo 1024 ;; *) echo 65536 ;; esac; }
dictionary() {
  case $1 in
    args) echo "$tree/seeds/args.dict" ;;
    raw | decode) ;;
    *) echo "$root/tests/fuzz/image.dict" ;;
  esac
}

# --check's inputs per target, libFuzzer's -runs (the starting inputs included): what each ran in
# about 60 s on the 2-core build machine.
check_runs() {
  case $1 in
    detect) echo 1400000 ;;
    load) echo 22000 ;;
    convert) echo 20000 ;;
    web) echo 45000 ;;
    raw) echo 6000 ;;
    args) echo 38000 ;;
    decode) echo 700000 ;;
  esac
}
check_seed=1
fixed_addresses=()
if ((check)); then
  if setarch -R true 2>/dev/null; then
    fixed_addresses=(setarch -R)
  else
    echo "fuzz.sh: addresses cannot be fixed here (setarch -R): runs may differ a little from one to the next" >&2
  fi
fi

# A smaller quarantine than AddressSanitizer's 256 MB keeps the process's size meaningful.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32}

# Minimises what the target reaches beyond its seeds into the repository's corpus. Edges alone
# (-use_counters=0) keep it to a few hundred small files.
keep_corpus() {
  local t=$1 kept=$root/tests/fuzz/corpus/$t merged=$tree/merge/$t
  rm -rf "$merged" "$merged.new"
  mkdir -p "$merged" "$merged.new" "$kept"
  cp -r "$tree/seeds/$t/." "$merged/"
  mkdir -p "$tree/corpus/$t" "$tree/logs" "$tree/artifacts/$t"
  if ! nice "$tree/bin/fuzz-$t" -merge=1 -use_counters=0 "${limits[@]}" -max_len="$(max_len "$t")" \
    -artifact_prefix="$tree/artifacts/$t/" \
    "$merged" "$tree/corpus/$t" "$kept" >"$tree/logs/$t.merge.log" 2>&1; then
    tail -n 20 "$tree/logs/$t.merge.log" >&2
    return 1
  fi
  local file
  for file in "$merged"/*; do
    [[ -e $tree/seeds/$t/$(basename "$file") ]] || cp "$file" "$merged.new/"
  done
  rm -rf "$kept"
  mv "$merged.new" "$kept"
  echo "fuzz.sh: $t: tests/fuzz/corpus/$t holds $(find "$kept" -type f | wc -l) inputs, $(du -sb "$kept" | cut -f1) bytes"
}

if ((keep_only)); then
  for t in "${targets[@]}"; do
    keep_corpus "$t"
  done
  exit 0
fi

failed=()
summary=()
for t in "${targets[@]}"; do
  corpus=$tree/corpus/$t
  artifacts=$tree/artifacts/$t
  if ((check)); then
    corpus=$tree/check/$t
    rm -rf "$corpus" "$artifacts"
  fi
  regressions=$root/tests/fuzz/regressions/$t
  mkdir -p "$corpus" "$artifacts" "$tree/logs"
  starting=("$tree/seeds/$t")
  for kept in "$root/tests/fuzz/corpus/$t" "$regressions"; do
    [[ -d $kept ]] && starting+=("$kept")
  done
  options=("${limits[@]}" -max_len="$(max_len "$t")" -print_final_stats=1)
  dict=$(dictionary "$t")
  [[ -n $dict ]] && options+=(-dict="$dict")
  if ((check)); then
    # The starting inputs as a list in name order: folders would be read in the file system's
    # order, which differs from one disk to another.
    list=$tree/check/$t.inputs
    printf '%s' "$(find "${starting[@]}" -type f | LC_ALL=C sort | paste -sd, -)" >"$list"
    inputs=("$corpus")
    options+=(-seed="$check_seed" -runs="$(check_runs "$t")" -use_cmp=0 -reload=0 -seed_inputs=@"$list")
    echo "fuzz.sh: fuzzing $t for $(check_runs "$t") inputs from seed $check_seed (log: $tree/logs/$t.log)"
  else
    inputs=("$corpus" "${starting[@]}")
    options+=(-max_total_time="$seconds")
    echo "fuzz.sh: fuzzing $t for ${seconds} s (log: $tree/logs/$t.log)"
  fi
  if nice "${fixed_addresses[@]}" "$tree/bin/fuzz-$t" "${options[@]}" -artifact_prefix="$artifacts/" "${inputs[@]}" >"$tree/logs/$t.log" 2>&1; then
    figures=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$tree/logs/$t.log" | tail -n 1 || true)
    summary+=("$t: ${figures:-no figures} ($(grep -E '^stat::peak_rss_mb' "$tree/logs/$t.log" | sed 's/stat::peak_rss_mb: *//') MB at most)")
    ((check)) || keep_corpus "$t" || failed+=("$t (its corpus)")
  else
    failed+=("$t")
    tail -n 40 "$tree/logs/$t.log" >&2
  fi
  for found in "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*; do
    [[ -e $found ]] || continue
    if ((check)); then
      echo "fuzz.sh: $t: found $found: replay it with $tree/bin/fuzz-$t $found" >&2
      continue
    fi
    # Kept for the tests to replay.
    mkdir -p "$regressions"
    cp "$found" "$regressions/"
    echo "fuzz.sh: $t: new regression tests/fuzz/regressions/$t/$(basename "$found")"
    rm "$found"
  done
done

((${#summary[@]})) && printf 'fuzz.sh: %s\n' "${summary[@]}"
if ((${#failed[@]})); then
  echo "fuzz.sh: failures in: ${failed[*]}" >&2
  exit 1
fi
if ((check)); then
  echo "fuzz.sh: no crash, leak, hang or memory overrun in ${targets[*]} (fixed runs from seed $check_seed)"
else
  echo "fuzz.sh: no crash, leak, hang or memory overrun in ${targets[*]} (${seconds} s each)"
fi
