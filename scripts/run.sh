#!/usr/bin/env bash
# Sets the machine up, builds the Windows tree and starts the Pelmorin dialog under wine, in the
# current directory (the dialog writes its temporary bitmap there).
#
# Without a display (DISPLAY unset) it explains how to use the command-line tool instead; under
# CI, or with PELMORIN_XVFB=1, it starts the dialog on a private Xvfb.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
exe=$root/build/windows/bin/Pelmorin.exe
cli=$root/build/linux/bin/pelmorin-cli

"$root/scripts/setup.sh"

if [[ -z ${DISPLAY:-} && -z ${CI:-} && ${PELMORIN_XVFB:-0} != 1 ]]; then
  (cd "$root" && cmake --preset linux >/dev/null && nice cmake --build --preset linux --target pelmorin-cli)
  cat >&2 <<EOF

Pelmorin's dialog is a Windows program: it needs a display (DISPLAY is not set), so it was not
started. To start it on a desktop, run scripts/run.sh from a terminal there (or ssh -X);
PELMORIN_XVFB=1 scripts/run.sh starts it on an invisible Xvfb display instead.

The same conversion is available from the command line, built for this machine:

  $cli --help
  $cli -f 16 logo.png logo.raw     # 5-6-5, 2 bytes per pixel
  $cli -f 18 logo.png logo.raw     # 6-6-6 in 32-bit words, 4 bytes per pixel

EOF
  exit 1
fi

(cd "$root" && cmake --preset windows >/dev/null && nice cmake --build --preset windows)
if [[ ! -f $exe ]]; then
  echo "run: $exe was not built: the windows build has no Pelmorin.exe target" >&2
  exit 1
fi

# A prefix of its own, with display settings the tests' prefix never gets.
export PELMORIN_WINEPREFIX=${PELMORIN_WINEPREFIX:-$root/build/wine-desktop}
source "$root/scripts/wine-env.sh"
pelmorin_wine_desktop_settings

echo "run: starting Pelmorin.exe in $PWD (close the dialog to end)"
exec "$root/scripts/with-display.sh" "$root/scripts/wine-run.sh" "$exe"
