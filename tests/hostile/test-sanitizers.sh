#!/usr/bin/env bash
# The sanitizer run, one of scripts/test.sh's test scripts: builds the Linux tree again in
# build/asan with AddressSanitizer and UndefinedBehaviorSanitizer (tests/hostile/asan.cmake) and
# runs every test there, the unit tests, the replays of the fuzzers' regressions and seeds, and
# the hostile corpus through the command line included. Any sanitizer report fails the run.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tree=$root/build/asan
jobs=$(nproc)

echo "sanitizers: building $tree"
# The initial cache only counts when the tree is configured afresh.
[[ $root/tests/hostile/asan.cmake -nt $tree/CMakeCache.txt ]] && rm -f "$tree/CMakeCache.txt"
nice cmake -S "$root" -B "$tree" -G Ninja -C "$root/tests/hostile/asan.cmake" >/dev/null
nice cmake --build "$tree" -j "$jobs"

# Leaks are reports too; a report aborts at once, with a stack trace for UB.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "sanitizers: running the tests"
ctest --test-dir "$tree" --output-on-failure -j "$jobs"
