#!/usr/bin/env bash
# The short fuzz run, one of scripts/test.sh's test scripts: every fuzz target for a minute
# (PELMORIN_FUZZ_SECONDS) under AddressSanitizer and UndefinedBehaviorSanitizer, started from the
# corpus kept in the repository, so that a fault a fuzzer finds in seconds cannot land. It leaves
# the repository as it is: see scripts/fuzz.sh --check.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
exec "$root/scripts/fuzz.sh" --check "${PELMORIN_FUZZ_SECONDS:-60}"
