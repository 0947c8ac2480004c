# Sourced by the scripts that run Windows programs: the project's private wine prefix and helpers.
#
# PELMORIN_WINEPREFIX overrides the prefix (default build/wine in the work tree); a WINEPREFIX
# from the caller's environment is deliberately not used, so a personal prefix is never touched.

pelmorin_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${PELMORIN_WINEPREFIX:-$pelmorin_root/build/wine}
export WINEARCH=win64
# Wine refuses to start without a home directory (some CI runners leave HOME unset).
export HOME=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
export WINEDEBUG=${PELMORIN_WINEDEBUG:--all}
# Wine keeps Unix file names in the locale's character set: without a UTF-8 locale (a bare
# system sets none) names in Cyrillic or Japanese cannot be made.
if [[ $(locale charmap 2>/dev/null) != UTF-8 ]]; then
  export LC_ALL=C.UTF-8
fi
# No Mono or Gecko installer prompts, no desktop menu entries written into $HOME.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"

# Creates the prefix on first use (wineboot -i takes about 10 s); later calls return at once.
# A lock keeps parallel test runs from initialising it twice.
pelmorin_wine_ready() {
  [[ -f $WINEPREFIX/.pelmorin-ready ]] && return 0
  command -v wine >/dev/null || { echo "wine is not installed: run scripts/setup.sh" >&2; return 1; }
  mkdir -p "$WINEPREFIX"
  (
    flock 8
    [[ -f $WINEPREFIX/.pelmorin-ready ]] && exit 0
    echo "wine: preparing the prefix $WINEPREFIX (first start only)" >&2
    # Its output is noise; keep it from pipes the caller may be reading.
    if ! timeout 300 wine wineboot -i </dev/null >"$WINEPREFIX/../wineboot.log" 2>&1; then
      echo "wine: wineboot -i failed, see $WINEPREFIX/../wineboot.log" >&2
      exit 1
    fi
    timeout 60 wineserver -w || true
    touch "$WINEPREFIX/.pelmorin-ready"
  ) 8>"$WINEPREFIX.lock"
}

# Runs a command with no descriptors but 0-2 inherited (the caller's pipes stay the caller's).
pelmorin_detached() {
  (
    local fd
    for fd in /proc/$BASHPID/fd/*; do
      fd=${fd##*/}
      ((fd > 2)) && eval "exec $fd>&-"
    done
    exec "$@" </dev/null >/dev/null 2>&1
  )
}

# Starts the prefix's wineserver and wine's own background processes when they are not running.
# They would otherwise inherit the stderr of the first program run, and whoever reads that pipe
# (CTest, a $(...) capture) would wait for them. They stop PELMORIN_WINE_LINGER seconds (30)
# after the last program ends, or at pelmorin_wine_stop.
pelmorin_wine_warm() {
  # wineserver refuses to start (non-zero) when the prefix's server is already running.
  if pelmorin_detached wineserver -p"${PELMORIN_WINE_LINGER:-30}"; then
    pelmorin_detached timeout 60 wine cmd /c exit || true
  fi
}

# Stops the prefix's wineserver and every wine process in it, waiting at most 20 s.
pelmorin_wine_stop() {
  [[ -d $WINEPREFIX ]] || return 0
  timeout 20 wineserver -k >/dev/null 2>&1 || true
  timeout 20 wineserver -w >/dev/null 2>&1 || true
}

# Display settings for a prefix people look at (the run command, the screenshot): 125 % scale,
# as on many of today's screens (the dialog is DPI-aware); it also keeps the labels whole, since
# the fonts wine substitutes for "MS Shell Dlg" are a little wider than Windows' own and at
# 100 % "Source image" wraps inside its box. And the Marlett font wine draws caption buttons
# with, which Debian's wine does not find by itself. Never used on the tests' prefix.
pelmorin_wine_desktop_settings() {
  pelmorin_wine_ready || return 1
  [[ -f $WINEPREFIX/.pelmorin-desktop ]] && return 0
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null 2>&1
  if [[ -f /usr/share/wine/fonts/marlett.ttf ]]; then
    cp -n /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
  pelmorin_wine_stop
  touch "$WINEPREFIX/.pelmorin-desktop"
}
