#!/usr/bin/env bash
# Builds the release packages from the presets: build/packages/pelmorin_VERSION_amd64.deb (the
# static pelmorin-cli, its manual page, the web page and documentation; checked with lintian) and
# build/packages/pelmorin-VERSION-windows-x64.zip (Pelmorin.exe and pelmorin-cli.exe stripped,
# the web page, README, LICENSE; checked to import only Windows system DLLs).
#
# Usage: scripts/package.sh      PELMORIN_SKIP_SETUP=1 skips scripts/setup.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
out=build/packages

log() { printf 'package: %s\n' "$*"; }
die() { printf 'package: error: %s\n' "$*" >&2; exit 1; }

[[ ${PELMORIN_SKIP_SETUP:-0} == 1 ]] || scripts/setup.sh
# The changelog's date: the last commit's, so the same commit makes the same package.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

build() { # preset, targets... (default: all)
  local preset=$1; shift
  log "building the $preset preset"
  cmake --preset "$preset" >"build/$preset-configure.log" 2>&1 || { cat "build/$preset-configure.log"; exit 1; }
  nice cmake --build --preset "$preset" ${1:+--target "$@"}
}

# The web page first: the linux tree's install rules take it from build/web.
scripts/build-web-deps.sh
build web
page=build/web/bin/pelmorin.html
[[ -s $page ]] || die "the web build made no $page"
build linux
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/linux/CMakeCache.txt)
[[ -n $version ]] || die "no project version in build/linux/CMakeCache.txt"
rm -rf "$out" && mkdir -p "$out"

# The .deb, by CPack from the linux tree's install rules.
deb=pelmorin_${version}_amd64.deb
log "making $deb"
rm -rf build/linux/cpack
(cd build/linux && cpack -G DEB -B "$root/build/linux/cpack" >cpack.log 2>&1) ||
  { cat build/linux/cpack.log; die "cpack failed"; }
cp "build/linux/cpack/$deb" "$out/"
depends=$(dpkg-deb -f "$out/$deb" Depends)
dpkg-deb -c "$out/$deb" | awk '{print "  " $NF}'
log "Depends: ${depends:-(none: pelmorin-cli is static)}"
if [[ -n $depends && $depends != libc6* ]]; then
  die "$deb depends on more than the C library: $depends"
fi
dpkg-deb -c "$out/$deb" | grep -q '/usr/share/pelmorin/pelmorin\.html$' || die "$deb lacks the web page"
log "lintian $deb"
lintian --fail-on error --info "$out/$deb" || die "lintian reports errors in $deb"

# The zip of both Windows programs, without their debug information.
build windows Pelmorin pelmorin-cli
name=pelmorin-$version-windows-x64
stage=build/windows/package/$name
log "making $name.zip"
rm -rf "$stage" && mkdir -p "$stage"
for exe in Pelmorin.exe pelmorin-cli.exe; do
  x86_64-w64-mingw32-strip --strip-all -o "$stage/$exe" "build/windows/bin/$exe"
done
cp README.md LICENSE "$page" "$stage/"
cp cmake/packaging/third-party-notices.txt "$stage/THIRD-PARTY-NOTICES.txt"
scripts/check-windows-imports.sh "$stage"/*.exe || die "a program of $name.zip needs a DLL that is not Windows' own"
(cd "$stage/.." && cmake -E tar cf "$root/$out/$name.zip" --format=zip "$name")

log "done:"
ls -l "$out" | awk 'NR > 1 {printf "  %s  %s bytes\n", $NF, $5}'
(cd "$stage" && ls -l ./*.exe | awk '{printf "  %s  %s bytes\n", $NF, $5}')
