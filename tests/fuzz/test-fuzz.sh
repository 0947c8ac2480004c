#!/usr/bin/env bash
# The short fuzz run, one of scripts/test.sh's test scripts: every fuzz target under
# AddressSanitizer and UndefinedBehaviorSanitizer for a fixed number of inputs from a fixed seed
# (about a minute each), started from the corpus kept in the repository, so that a fault a fuzzer
# finds in seconds cannot land, and the same tree always gets the same answer. It leaves the
# repository as it is: see scripts/fuzz.sh --check.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
exec "$root/scripts/fuzz.sh" --check
