#!/usr/bin/env bash
# The web page's tests: builds the `web` tree (the page build/web/bin/pelmorin.html), installs
# the test driver from npm, and runs web-tests.mjs in headless chromium against pelmorin-cli.
set -euo pipefail

root=${PELMORIN_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
linux_bin=${PELMORIN_LINUX_BIN:-$root/build/linux/bin}
cd "$root"

# shellcheck source=prepare.sh
source tests/web/prepare.sh
web_prepare

for program in pelmorin-cli make-seeds make-hostile; do
  [[ -x $linux_bin/$program ]] || { echo "test-web: $linux_bin/$program is missing (build the linux tree)" >&2; exit 1; }
done

work=$root/build/web-tests
rm -rf "$work"
mkdir -p "$work"
"$linux_bin/make-seeds" "$work/seeds" >/dev/null # seeds/detect: the valid files as they are
"$linux_bin/make-hostile" "$work/hostile" >/dev/null
node tests/web/web-tests.mjs build/web/bin/pelmorin.html "$linux_bin/pelmorin-cli" \
  "$work/seeds/detect" "$work/hostile" "$work"
