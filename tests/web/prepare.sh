# shellcheck shell=bash disable=SC2154
# Sourced by the web page's test, screenshot and benchmark scripts: builds the page and installs
# the browser driver (npm ci, only when the lock file changed) in tests/web/node_modules.

web_prepare() {
  local here=$root/tests/web
  command -v chromium >/dev/null || { echo "web: chromium is missing (scripts/setup.sh installs it)" >&2; return 1; }
  "$root/scripts/build-web-deps.sh"
  cmake --preset web >"$root/build/web-configure.log" 2>&1 || { cat "$root/build/web-configure.log" >&2; return 1; }
  nice cmake --build --preset web
  if ! cmp -s "$here/package-lock.json" "$here/node_modules/.package-lock.json.installed" 2>/dev/null; then
    (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$here/package-lock.json" "$here/node_modules/.package-lock.json.installed"
  fi
}
