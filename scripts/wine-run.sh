#!/usr/bin/env bash
# Runs a Windows program under wine in the project's private prefix (build/wine); standard
# streams and the program's exit code pass through. Also CTest's emulator for the windows preset.
#
# Usage: scripts/wine-run.sh PROGRAM.exe [ARGS...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

if (($# == 0)); then
  echo "usage: scripts/wine-run.sh PROGRAM.exe [ARGS...]" >&2
  exit 2
fi
pelmorin_wine_ready
pelmorin_wine_warm
exec wine "$@"
