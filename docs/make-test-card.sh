#!/bin/sh
# Draws README's pictures of the test card with the command-line tool itself:
# docs/make-test-card.sh [FOLDER] (default docs/); PELMORIN_CLI names the tool to use.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${PELMORIN_CLI:-$root/build/linux/bin/pelmorin-cli}
out=${1:-$root/docs}
"$cli" --test-card --size 120x32 --preview "$out/test-card.png" --preview-scale 4
"$cli" --test-card --size 320x240 --preview "$out/test-card-320x240.png" --preview-scale 2
