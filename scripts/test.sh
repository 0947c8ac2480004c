#!/usr/bin/env bash
# Builds and runs every test: machine set-up, the linux tree, the windows tree under wine, then
# the test scripts tests/*/test-*.sh. Exits non-zero when anything failed.
#
# Usage: scripts/test.sh [linux] [windows] [scripts]     (default: all three, in this order)
#   PELMORIN_SKIP_SETUP=1         do not run scripts/setup.sh first
#   PELMORIN_SCRIPT_TIMEOUT=SECS  limit for each test script (default 1800)
# Test scripts run from the work tree's root under scripts/with-display.sh, with PELMORIN_ROOT,
# PELMORIN_LINUX_BIN, PELMORIN_WINDOWS_BIN and PELMORIN_WINE_RUN in their environment.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/wine-env.sh

stages=("$@")
((${#stages[@]})) || stages=(linux windows scripts)
for stage in "${stages[@]}"; do
  case $stage in
    linux | windows | scripts) ;;
    *) echo "usage: scripts/test.sh [linux] [windows] [scripts]" >&2; exit 2 ;;
  esac
done

results=()
failed=0
timings=() # each step's seconds, for the summary: where the time goes

# Runs a step (the rest of the arguments) and notes how long it took under NAME; its status passes through.
timed() {
  local name=$1 began=$SECONDS rc
  shift
  "$@"
  rc=$?
  timings+=("$(printf '%6d s  %s' $((SECONDS - began)) "$name")")
  return $rc
}

banner() { printf '\n==== %s\n' "$*"; }
record() { # status what [detail lines...]
  local status=$1 what=$2; shift 2
  results+=("$(printf '%-4s %s' "$status" "$what")")
  local line
  for line in "$@"; do results+=("       $line"); done
  [[ $status == PASS ]] || failed=1
}

# No wine process of this prefix outlives the run (CI waits for every child).
trap pelmorin_wine_stop EXIT

build_tree() {
  local preset=$1
  banner "$preset: configure and build"
  if cmake --preset "$preset" >"build/$preset-configure.log" 2>&1 ||
    { cat "build/$preset-configure.log"; false; }; then
    if nice cmake --build --preset "$preset"; then
      return 0
    fi
  fi
  record FAIL "$preset: build" "see the output above"
  return 1
}

# Runs a tree's tests; runner is an optional wrapper (the display for the windows tree).
run_ctest() {
  local preset=$1; shift
  local log=build/$preset/ctest.log rc
  banner "$preset: ctest"
  "$@" ctest --preset "$preset" 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  local summary=()
  mapfile -t summary < <(grep -E 'tests passed|No tests were found|Total Test time' "$log")
  if grep -q 'No tests were found' "$log"; then
    summary+=("(no tests registered in build/$preset)")
  fi
  if ((rc == 0)); then record PASS "$preset: ctest" "${summary[@]}"; else record FAIL "$preset: ctest" "${summary[@]}"; fi
}

# Every Windows program must run with no DLL beside it: only the system's own DLLs may be imported.
check_windows_imports() {
  local out exes=()
  banner "windows: imported DLLs"
  shopt -s nullglob
  exes=(build/windows/bin/*.exe)
  shopt -u nullglob
  if out=$(scripts/check-windows-imports.sh "${exes[@]}"); then
    echo "only system DLLs"
    record PASS "windows: only system DLLs imported"
  else
    printf '%s\n' "$out"
    local bad=()
    mapfile -t bad <<<"$out"
    record FAIL "windows: only system DLLs imported" "${bad[@]}"
  fi
}

run_scripts() {
  local script rc found=0
  export PELMORIN_ROOT=$root
  export PELMORIN_LINUX_BIN=$root/build/linux/bin
  export PELMORIN_WINDOWS_BIN=$root/build/windows/bin
  export PELMORIN_WINE_RUN=$root/scripts/wine-run.sh
  shopt -s nullglob
  for script in tests/*/test-*.sh; do
    [[ -x $script ]] || { record FAIL "$script" "not executable"; continue; }
    found=1
    banner "script: $script"
    timed "$script" scripts/with-display.sh timeout "${PELMORIN_SCRIPT_TIMEOUT:-1800}" "$script"
    rc=$?
    if ((rc == 0)); then record PASS "$script"; else record FAIL "$script" "exit status $rc"; fi
  done
  shopt -u nullglob
  ((found)) || record PASS "scripts" "(no tests/*/test-*.sh yet)"
}

start=$SECONDS
mkdir -p build
if [[ ${PELMORIN_SKIP_SETUP:-0} != 1 ]]; then
  banner "setup"
  if ! timed setup scripts/setup.sh; then
    echo "test: set-up failed" >&2
    exit 1
  fi
fi

for stage in "${stages[@]}"; do
  case $stage in
    linux)
      timed "linux: build" build_tree linux && timed "linux: ctest" run_ctest linux
      ;;
    windows)
      if timed "windows: build" build_tree windows; then
        check_windows_imports
        timed "windows: ctest" run_ctest windows env PELMORIN_XVFB=1 scripts/with-display.sh
      fi
      ;;
    scripts)
      run_scripts
      ;;
  esac
done
pelmorin_wine_stop

banner "time by step"
printf '%s\n' "${timings[@]}"
printf '%6d s  in all\n' $((SECONDS - start))
banner "summary ($((SECONDS - start)) s)"
printf '%s\n' "${results[@]}"
if ((failed)); then
  echo "test: FAILED"
  exit 1
fi
echo "test: all passed"
