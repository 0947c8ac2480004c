#!/usr/bin/env bash
# User-space instructions of whole pelmorin-cli runs, counted by valgrind's callgrind: the same
# number on every run of the same build, unlike a time on a shared machine. Beside them a bare
# static executable, the floor any process pays.
#
# Usage: bench/instructions.sh [BUILD_DIR]        the table (default build/linux, the linux preset)
#        bench/instructions.sh --png [BUILD_DIR]  the one-file PNG run's count alone (the test's)
#
# The inputs are made from fixed bytes (Python's random at a fixed seed) by the tool itself and,
# for JPEG and GIF, by Pillow; every run is started with an empty environment from a work folder
# whose name has a fixed length, with relative paths, so that nothing of the caller's
# surroundings reaches the count.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
png_only=0
if [[ ${1:-} == --png ]]; then
  png_only=1
  shift
fi
build=${1:-$root/build/linux}
cli=$build/bin/pelmorin-cli
die() { printf 'instructions.sh: %s\n' "$*" >&2; exit 1; }
[[ -x $cli ]] || die "no $cli: build it first (cmake --preset linux && cmake --build --preset linux --target pelmorin-cli)"
command -v valgrind >/dev/null || die "valgrind is missing (apt-get install valgrind)"
python=/usr/bin/python3 # Debian's, with Pillow (a python3 first in PATH may lack it)
[[ -x $python ]] || die "python3 is missing (apt-get install python3)"

work=$(mktemp -d /tmp/pelmorin-instructions.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Run through a link of a fixed name, so that where the build lies does not change argv[0].
ln -s "$(realpath "$cli")" pelmorin-cli
cli=./pelmorin-cli

# The instructions of one run of COMMAND..., from the work folder, in an empty environment.
count() {
  local log=$work/callgrind.log
  if ! env -i valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$log" "$@" >/dev/null 2>"$work/stderr"; then
    cat "$log" "$work/stderr" >&2
    die "failed: $*"
  fi
  sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$log"
}

# N random bytes from SEED.
bytes() { "$python" -c 'import random, sys; sys.stdout.buffer.write(random.Random(int(sys.argv[1])).randbytes(int(sys.argv[2])))' "$2" "$1"; }

# A 120 x 32 PNG of random 24-bit pixels, as the tool's own preview of a raw rgb888 file: zlib
# stores noise as it is, so the decoding is rows, filters and checksums.
bytes 11520 1 >noise.raw
"$cli" --from-raw -f rgb888 --preview-scale 1 --preview src.png noise.raw

if ((png_only)); then
  count "$cli" src.png out.raw
  exit 0
fi

command -v cc >/dev/null || die "a C compiler is missing for the bare executable"
"$python" -c 'import PIL' 2>/dev/null || die "Pillow is missing (apt-get install python3-pil)"

printf 'int main(void) { return 0; }\n' >bare.c
cc -O2 -static -o bare bare.c

# The same picture as a JPEG and a GIF (Pillow, Debian 12's), and a 320 x 240 PNG of noise.
"$python" -c 'from PIL import Image
im = Image.open("src.png").convert("RGB")
im.save("src.jpg", quality=90)
im.quantize(256).save("src.gif")'
bytes 230400 2 >noise320.raw
"$cli" --from-raw -f rgb888 --size 320x240 --preview-scale 1 --preview big.png noise320.raw
mkdir s
for i in $(seq -w 1000); do ln src.png "s/$i.png"; done

rows=()
grouped() { sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<<"$1"; }
row() { # name count [against]
  rows+=("$(printf '%-56s %13s  %s' "$1" "$(grouped "$2")" "${3:-}")")
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

bare=$(count ./bare)
row "bare static executable" "$bare"
png=$(count "$cli" src.png out.raw)
row "pelmorin-cli src.png out.raw (120x32 PNG)" "$png" "$(ratio "$png" "$bare") x bare"
for source in src.jpg src.gif; do
  n=$(count "$cli" "$source" "out-${source#src.}.raw")
  row "pelmorin-cli $source out.raw (120x32 ${source#src.})" "$n" "$(ratio "$n" "$bare") x bare"
done
n=$(count "$cli" --size 320x240 -f rgb565 --c-array big.png big.c)
row "pelmorin-cli --size 320x240 -f rgb565 --c-array (PNG)" "$n" "$(ratio "$n" "$bare") x bare"
n=$(count "$cli" --out-dir out s/*.png)
row "pelmorin-cli --out-dir out (1,000 120x32 PNGs)" "$n" "$(grouped $((n / 1000))) a file"

# Every format, against rgb565's count (goal: at most 1.2 times).
rgb565=$(count "$cli" -f rgb565 src.png f-rgb565.raw)
# The formats as --help lists them under --format.
formats=$("$cli" --help | awk '/^ *-f, --format/ { on = 1; next } on && /e\.g\./ { exit } on && /^          [^ ]/ { print $1 }')
[[ -n $formats ]] || die "no formats found in --help"
for f in $formats; do
  if [[ $f == rgb565 ]]; then n=$rgb565; else n=$(count "$cli" -f "$f" src.png "f-$f.raw"); fi
  row "pelmorin-cli -f $f src.png out.raw" "$n" "$(ratio "$n" "$rgb565") x rgb565"
done

printf '%-56s %13s  %s\n' "run (valgrind --tool=callgrind)" "instructions" "against"
printf '%s\n' "${rows[@]}"
