#!/usr/bin/env bash
# Takes the README's screenshot of Pelmorin's main dialog: Pelmorin.exe under wine on a private Xvfb,
# inside wine's own desktop window (so wine draws the caption), cropped to the dialog.
#
# Usage: tests/e2e/screenshot.sh [OUTPUT.png]     (default docs/pelmorin-dialog.png)
# Needs the windows tree: cmake --preset windows && cmake --build --preset windows
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin=${PELMORIN_WINDOWS_BIN:-$root/build/windows/bin}
out=$(realpath -m "${1:-$root/docs/pelmorin-dialog.png}")
for program in Pelmorin.exe pelmorin-pose.exe; do
  [[ -f $bin/$program ]] || { echo "screenshot: $bin/$program is missing; build the windows tree first" >&2; exit 1; }
done
command -v xwd >/dev/null && command -v convert >/dev/null ||
  { echo "screenshot: needs xwd (x11-apps) and convert (imagemagick)" >&2; exit 1; }

# A prefix of its own, so the display settings below never reach the tests' prefix.
export PELMORIN_WINEPREFIX=$root/build/wine-screenshot
source "$root/scripts/wine-env.sh"
pelmorin_wine_desktop_settings

workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
export PELMORIN_XVFB=1 PELMORIN_XVFB_SCREEN=1024x768x24
export bin out workdir
"$root/scripts/with-display.sh" bash -c '
  set -euo pipefail
  cd "$workdir"
  # The dialog outlives the poser, and wine hands it the poser'"'"'s output: so no pipe, a file.
  wine explorer /desktop=Pelmorin,800x560 "$bin/pelmorin-pose.exe" pose.txt </dev/null >pose.log 2>&1 &
  for _ in $(seq 600); do [[ -s pose.txt ]] && break; sleep 0.1; done
  read -r x y width height <pose.txt || { echo "screenshot: the dialog was not posed:" >&2; cat pose.log >&2; exit 1; }
  mkdir -p "$(dirname "$out")"
  xwd -root -silent | convert xwd:- -crop "${width}x${height}+${x}+${y}" +repage -strip "$out"
  echo "screenshot: wrote $out (${width}x${height})"
'
