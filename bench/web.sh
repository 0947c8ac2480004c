#!/usr/bin/env bash
# Measures the web page in headless chromium: its file size, the time until the engine is ready
# (from the start of the page's loading, each load in a fresh browser context) and the time of
# one 120 x 32 conversion through pelmorin.convert, per source format.
#
# Usage: bench/web.sh [LOADS]     (default 15 loads)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# shellcheck source=../tests/web/prepare.sh
source tests/web/prepare.sh
web_prepare >/dev/null

pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
convert -size 120x32 gradient:'#1d3b8a'-'#f08a24' -fill white -draw 'circle 20,16 20,6' -depth 8 "$pictures/gradient.png"
convert -seed 7 -size 120x32 plasma:fuchsia-teal -depth 8 "$pictures/noise.png"
convert -seed 7 -size 120x32 plasma:fuchsia-teal -depth 8 -quality 92 "$pictures/noise.jpg"
convert "$pictures/gradient.png" -type TrueColor BMP3:"$pictures/gradient.bmp"
convert "$pictures/gradient.png" -colors 64 "$pictures/gradient.gif"

node tests/web/bench.mjs build/web/bin/pelmorin.html "${1:-15}" \
  "$pictures/gradient.png" "$pictures/noise.png" "$pictures/gradient.bmp" "$pictures/gradient.gif" "$pictures/noise.jpg"
