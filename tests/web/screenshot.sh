#!/usr/bin/env bash
# Takes the README's screenshot of the web page: a few pictures drawn with ImageMagick (and one
# of the wrong size, to show a refusal) picked through the page's file input in headless chromium.
#
# Usage: tests/web/screenshot.sh [OUTPUT.png]     (default docs/pelmorin-web.png)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=$(realpath -m "${1:-$root/docs/pelmorin-web.png}")
command -v convert >/dev/null || { echo "screenshot: needs convert (imagemagick)" >&2; exit 1; }
cd "$root"
# shellcheck source=prepare.sh
source tests/web/prepare.sh
web_prepare

pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
convert -size 120x32 gradient:'#1d3b8a'-'#f08a24' -fill white -draw 'circle 20,16 20,6' \
  -fill '#ffd54a' -draw 'rectangle 40,10 110,22' -depth 8 "$pictures/sunrise.png"
convert -seed 7 -size 120x32 plasma:fuchsia-teal -depth 8 -quality 92 "$pictures/plasma.jpg"
convert -size 120x32 xc:black -fill '#30d158' -draw 'roundrectangle 4,6 100,26 4,4' -fill black \
  -draw 'rectangle 8,10 60,22' -fill '#30d158' -draw 'rectangle 101,12 106,20' "$pictures/battery.gif"
convert -size 64x64 xc:'#884488' "$pictures/icon-64.png"

node tests/web/screenshot.mjs build/web/bin/pelmorin.html "$out" \
  "$pictures/sunrise.png" "$pictures/plasma.jpg" "$pictures/battery.gif" "$pictures/icon-64.png"
echo "screenshot: $out"
