#!/usr/bin/env bash
# Runs two builds of pelmorin-cli over the same sources and option sets and fails on any
# difference in exit status, standard output, standard error, target or preview bytes: the
# check that a change of the engine's inner shape leaves every output as it was.
#
#   tests/cli/compare-cli.sh OLD_CLI NEW_CLI MAKE_HOSTILE MAKE_SEEDS WORKDIR
#
# Sources: the hostile corpus (every valid file variant, cut, flipped and crafted) with a few
# option sets each, and the seeds' valid files with every combination of the options.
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

# Every file of the hostile corpus: the dialog's two formats and two runs with many options.
for source in "$work"/corpus/*; do
  [[ $source == */manifest.tsv ]] && continue
  compare "$source" target.bmp
  compare -f 18 "$source" target.bmp
  compare -f 18 --big-endian --c-array --preview look.png "$source" target.c
  compare --dither --background 336699 --preview-scale 1 --preview look.png "$source" target.bmp
done
echo "hostile corpus: $runs runs"

# The valid files with every combination of format, byte order, target kind, dithering,
# background and preview, and other sizes with some of them.
valid=("$work"/seeds/convert/*)
for source in "${valid[@]}"; do
  for format in 16 18; do
    for order in "" --big-endian; do
      for kind in raw c c-named; do
        case $kind in
          raw) kindArgs=() target=target.bmp ;;
          c) kindArgs=(--c-array) target=target.c ;;
          c-named) kindArgs=(--c-array --c-name splash) target=splash.c ;;
        esac
        for dither in "" --dither; do
          for background in "" "--background=#ff8000"; do
            for preview in none scale1 default; do
              case $preview in
                none) previewArgs=() ;;
                scale1) previewArgs=(--preview look.png --preview-scale 1) ;;
                default) previewArgs=(--preview look.png) ;;
              esac
              compare -f "$format" $order "${kindArgs[@]}" $dither $background "${previewArgs[@]}" "$source" "$target"
            done
          done
        done
        for size in 5x3 32x120 121x32 160x128; do
          compare -f "$format" $order "${kindArgs[@]}" --size "$size" "$source" "$target"
        done
      done
    done
  done
  # A preview alone, without a target.
  compare --preview look.png "$source"
done

# Raw files read back, in both byte orders and formats.
raw=$work/raw.bmp
"$new" "$work/seeds/convert/png-rgb8.png" "$raw" 2>/dev/null || "$new" "${valid[0]}" "$raw"
for format in 16 18; do
  for order in "" --big-endian; do
    compare --from-raw -f "$format" $order --preview look.png "$raw"
    compare --from-raw -f "$format" $order --c-array "$raw" target.c
    compare --from-raw -f "$format" $order "$raw" target.bmp
  done
done

# A batch over every valid and hostile file at once, each option set of the corpus above.
compare --out-dir out "${valid[@]}" "$work"/corpus/*.png
compare --out-dir out --big-endian --c-array "${valid[@]}"

echo "$runs runs, $differences with a difference"
[[ $differences == 0 ]]
