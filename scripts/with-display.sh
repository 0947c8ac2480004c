#!/usr/bin/env bash
# Runs a command with an X display: the caller's DISPLAY when there is one, otherwise a private
# Xvfb started for the command and stopped after it. The command's exit code passes through.
#
# Usage: scripts/with-display.sh COMMAND [ARGS...]
# PELMORIN_XVFB=1 uses a private Xvfb even when DISPLAY is set (screenshots of a known size).
# PELMORIN_XVFB_SCREEN sets its screen (default 1024x768x24).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

if (($# == 0)); then
  echo "usage: scripts/with-display.sh COMMAND [ARGS...]" >&2
  exit 2
fi
if [[ -n ${DISPLAY:-} && ${PELMORIN_XVFB:-0} != 1 ]]; then
  exec "$@"
fi
command -v Xvfb >/dev/null || { echo "with-display: Xvfb is not installed: run scripts/setup.sh" >&2; exit 1; }

workdir=$(mktemp -d)
xvfb_pid=
child=

stop_xvfb() {
  [[ -n $xvfb_pid ]] || return 0
  # A wine desktop bound to this display must not outlive it.
  pelmorin_wine_stop
  kill "$xvfb_pid" 2>/dev/null
  for _ in $(seq 50); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
}
stop_child() { [[ -z $child ]] || kill "$child" 2>/dev/null; }
cleanup() { stop_child; stop_xvfb; rm -rf "$workdir"; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# -displayfd makes Xvfb choose a free display number and report it once it accepts clients.
Xvfb -displayfd 3 -screen 0 "${PELMORIN_XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset \
  3>"$workdir/display" </dev/null >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 100); do
  display=$(tr -dc 0-9 <"$workdir/display")
  [[ -n $display ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z $display ]]; then
  echo "with-display: Xvfb did not start within 10 s:" >&2
  cat "$workdir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=:$display

# Run in the background so a signal to this script is handled at once (and passed on);
# the explicit <&0 keeps the caller's standard input.
"$@" <&0 &
child=$!
wait "$child"
rc=$?
child=
exit "$rc"
