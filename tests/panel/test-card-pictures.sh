#!/bin/sh
# README's pictures of the test card are what the tool draws now.
set -eu
root=${PELMORIN_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
PELMORIN_CLI=${PELMORIN_LINUX_BIN:-$root/build/linux/bin}/pelmorin-cli "$root/docs/make-test-card.sh" "$out"
for picture in test-card.png test-card-320x240.png; do
    if ! cmp -s "$out/$picture" "$root/docs/$picture"; then
        echo "docs/$picture differs from what the tool draws: run docs/make-test-card.sh" >&2
        exit 1
    fi
done
echo "test card pictures: up to date"
