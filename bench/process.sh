#!/usr/bin/env bash
# Whole-process figures with hyperfine: one pelmorin-cli run against the start-up of a bare static
# executable, and a batch of 1,000 sources in one process, beside copies of the same files.
# (bench/instructions.sh counts instructions instead: the same on every run.)
#
# Usage: bench/process.sh [BUILD_DIR]    (default build/linux, as `cmake --build --preset linux` makes it)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/linux}
cli=$build/bin/pelmorin-cli
die() { printf 'process.sh: %s\n' "$*" >&2; exit 1; }
[[ -x $cli ]] || die "no $cli: build it first (cmake --preset linux && cmake --build --preset linux)"
command -v hyperfine >/dev/null || die "hyperfine is missing (apt-get install hyperfine)"
command -v cc >/dev/null || die "a C compiler is missing for the bare executable"

work=$(mktemp -d /tmp/pelmorin-process.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The floor: a static program that does nothing.
printf 'int main(void) { return 0; }\n' >"$work/bare.c"
cc -O2 -static -o "$work/bare" "$work/bare.c"

# A 120 x 32 PNG of random pixels (the decoder's worst case), made by the tool itself: random bytes
# read back as a raw 16-bit file and written as their preview at scale 1.
head -c 7680 /dev/urandom >"$work/noise.raw"
"$cli" --from-raw --preview-scale 1 --preview "$work/source.png" "$work/noise.raw"
mkdir "$work/sources"
for i in $(seq 1000); do ln "$work/source.png" "$work/sources/icon$i.png"; done

# Each run writes a new target, as a build into a clean folder does. (Rewriting a file written
# a moment before costs milliseconds more on ext4: the truncation waits for the earlier write to
# reach the disk.)
hyperfine --shell=none --warmup 50 --min-runs 500 --export-csv "$work/one.csv" \
  --prepare "rm -f $work/target.bmp" \
  --command-name 'bare static executable' "$work/bare" \
  --command-name 'pelmorin-cli SOURCE TARGET' "$cli $work/source.png $work/target.bmp" \
  --command-name 'pelmorin-cli -f 18 SOURCE TARGET' "$cli -f 18 $work/source.png $work/target.bmp"

hyperfine --shell=none --warmup 3 --min-runs 20 --export-csv "$work/batch.csv" \
  --prepare "rm -rf $work/out" \
  --command-name 'pelmorin-cli --out-dir DIR (1000 sources)' "$cli --out-dir $work/out $(printf '%s ' "$work"/sources/*.png)"

# The same 1,000 sources in a display library's formats, beside a plain copy of them into a new
# folder (goal: each batch within 2 times the copy).
sources=$(printf '%s ' "$work"/sources/*.png)
hyperfine --shell=none --warmup 3 --min-runs 20 --export-csv "$work/formats.csv" \
  --prepare "rm -rf $work/out" \
  --command-name 'cp -t DIR (1000 sources)' "sh -c 'mkdir $work/out && cp -t $work/out $sources'" \
  --command-name 'pelmorin-cli --out-dir DIR -f rgb565' "$cli --out-dir $work/out -f rgb565 $sources" \
  --command-name 'pelmorin-cli --out-dir DIR -f mono' "$cli --out-dir $work/out -f mono $sources" \
  --command-name 'pelmorin-cli --out-dir DIR -f argb8888' "$cli --out-dir $work/out -f argb8888 $sources"

# The batch beside cp -r of the sources' folder into a new one, in one hyperfine run (goal: at
# most 1.5 times the copy).
hyperfine --shell=none --warmup 3 --min-runs 20 --export-csv "$work/copy.csv" \
  --prepare "rm -rf $work/out" \
  --command-name 'cp -r SOURCES DIR (1000 sources)' "cp -r $work/sources $work/out" \
  --command-name 'pelmorin-cli --out-dir DIR (1000 sources)' "$cli --out-dir $work/out $sources"

# Rewriting 1,000 existing targets, each replaced whole (written beside it, then renamed over it),
# beside cp over the same existing files, which truncates and rewrites them in place
# (goal: within 1.5 times the copy). The first warm-up run makes the files both then rewrite.
mkdir "$work/again-cp" "$work/again-cli"
hyperfine --shell=none --warmup 3 --min-runs 20 --export-csv "$work/rewrite.csv" \
  --command-name 'cp -t DIR over 1000 existing files' "cp -t $work/again-cp $sources" \
  --command-name 'pelmorin-cli --out-dir DIR over 1000 existing targets' "$cli --out-dir $work/again-cli $sources"

# Means from the CSV files (seconds): the run over the bare start-up, and files per second.
awk -F, 'FNR == 1 { next }
  FILENAME ~ /one.csv/ { mean[FNR] = $2 }
  FILENAME ~ /batch.csv/ { batch = $2 }
  END {
    printf "\npelmorin-cli run over a bare static start-up: %.2f ms (16-bit), %.2f ms (18-bit)\n",
      (mean[3] - mean[2]) * 1000, (mean[4] - mean[2]) * 1000
    printf "pelmorin-cli run against a bare static start-up: %.2f times (16-bit), %.2f times (18-bit)\n",
      mean[3] / mean[2], mean[4] / mean[2]
    printf "batch of 1,000 sources in one process: %.0f files/s\n", 1000 / batch
    printf "batches of 1,000 against a plain copy: %.2f times (rgb565), %.2f (mono), %.2f (argb8888)\n",
      format[3] / format[2], format[4] / format[2], format[5] / format[2]
    printf "batch of 1,000 against cp -r of the same files: %.2f times\n", copy[3] / copy[2]
    printf "1,000 existing targets rewritten against cp over existing files: %.2f times\n", rewrite[3] / rewrite[2]
  }
  FILENAME ~ /formats.csv/ { format[FNR] = $2 }
  FILENAME ~ /copy.csv/ { copy[FNR] = $2 }
  FILENAME ~ /rewrite.csv/ { rewrite[FNR] = $2 }' "$work/one.csv" "$work/batch.csv" "$work/formats.csv" "$work/copy.csv" "$work/rewrite.csv"
