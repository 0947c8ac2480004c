# What the test scripts (tests/*/test-*.sh) share; each sources it right after its `set` line:
#   source "$(dirname "${BASH_SOURCE[0]}")/../support/testlib.sh"
# It gives
#   root       the work tree: PELMORIN_ROOT, else two folders above the script
#   bin, cli   the linux tree's programs (PELMORIN_LINUX_BIN) and pelmorin-cli among them
#   fail WORDS a failure told on standard error and counted in $failures
#   make_work [TEMPLATE]  $work, a new folder (as mktemp -d TEMPLATE names it) removed on exit
root=${PELMORIN_ROOT:-$(cd "$(dirname "${BASH_SOURCE[1]}")/../.." && pwd)}
bin=${PELMORIN_LINUX_BIN:-$root/build/linux/bin}
cli=$bin/pelmorin-cli
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
make_work() {
  work=$(mktemp -d ${1:+"$1"}) || exit 1
  trap 'rm -rf "$work"' EXIT
}
