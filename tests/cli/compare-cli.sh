#!/usr/bin/env bash
# Runs two builds of pelmorin-cli over the same sources and option sets and fails on any
# difference in exit status, standard output, standard error, target or preview bytes: the
# check that a change of the engine's inner shape leaves every output as it was.
#
#   tests/cli/compare-cli.sh OLD_CLI NEW_CLI MAKE_HOSTILE MAKE_SEEDS WORKDIR
#
# Sources: the hostile corpus (every valid file variant, cut, flipped and crafted) with a few
# option sets, and the seeds' valid files with every combination of the options.
set -euo pipefail

if [[ $# -ne 5 ]]; then
  echo "usage: $0 OLD_CLI NEW_CLI MAKE_HOSTILE MAKE_SEEDS WORKDIR" >&2
  exit 2
fi
old=$(realpath "$1") new=$(realpath "$2") maker=$(realpath "$3") seeder=$(realpath "$4") work=$5

rm -rf "$work"
mkdir -p "$work/corpus" "$work/seeds"
work=$(realpath "$work")
"$maker" "$work/corpus" >/dev/null
"$seeder" "$work/seeds" >/dev/null

runs=0 differences=0
# Runs both builds with the same arguments in their own scratch folder (targets are named
# relative to it, sources absolute) and compares everything they left.
compare() {
  local side
  for side in old new; do
    rm -rf "$work/$side"
    mkdir "$work/$side"
    local cli=$old
    [[ $side == new ]] && cli=$new
    local status=0
    (cd "$work/$side" && "$cli" "$@" >stdout 2>stderr) || status=$?
    echo "$status" >"$work/$side/status"
  done
  runs=$((runs + 1))
  if ! diff -r "$work/old" "$work/new" >/dev/null; then
    differences=$((differences + 1))
    echo "DIFFERENT: $*" >&2
    diff -r "$work/old" "$work/new" | head -5 >&2 || true
  fi
}

# Every file of the hostile corpus in one batch per option set (a batch converts each source as
# a single run does, and reports each refusal on its own line).
corpus=()
for source in "$work"/corpus/*; do
  [[ $source == */manifest.tsv ]] || corpus+=("$source")
done
compare --out-dir out "${corpus[@]}"
compare --out-dir out -f 18 "${corpus[@]}"
compare --out-dir out -f 18 --big-endian --c-array "${corpus[@]}"
compare --out-dir out --dither --background 336699 "${corpus[@]}"

# The valid files with every combination of format, byte order, target kind, dithering,
# background and size.
valid=("$work"/seeds/detect/*) # detection's seeds are the valid files as they are
for format in 16 18; do
  for order in "" --big-endian; do
    for kind in "" --c-array "--c-array --c-name splash"; do
      for dither in "" --dither; do
        for background in "" "--background=#ff8000"; do
          for size in 120x32 5x3 32x120 121x32 160x128; do
            # shellcheck disable=SC2086 # empty options vanish, several split
            compare --out-dir out -f "$format" $order $kind $dither $background --size "$size" "${valid[@]}"
          done
        done
      done
    done
  done
done

# Single runs, which alone write previews: each valid file with and without one.
for source in "${valid[@]}"; do
  for format in 16 18; do
    for extra in "" "--dither --background 336699 --big-endian"; do
      # shellcheck disable=SC2086
      compare -f "$format" $extra "$source" target.bmp
      # shellcheck disable=SC2086
      compare -f "$format" $extra --preview look.png "$source" target.bmp
      # shellcheck disable=SC2086
      compare -f "$format" $extra --c-array --preview look.png --preview-scale 1 "$source" target.c
    done
  done
  compare --preview look.png "$source"
done

# Raw files read back, in both formats and byte orders.
raw=$work/raw.bmp
"$new" "${valid[0]}" "$raw"
for format in 16 18; do
  for order in "" --big-endian; do
    compare --from-raw -f "$format" $order --preview look.png "$raw"
    compare --from-raw -f "$format" $order --c-array "$raw" target.c
    compare --from-raw -f "$format" $order "$raw" target.bmp
  done
done

echo "$runs runs, $differences with a difference"
[[ $differences == 0 ]]
