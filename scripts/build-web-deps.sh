#!/usr/bin/env bash
# Builds the static WebAssembly libraries the web build links (zlib, libpng, libjpeg-turbo,
# giflib, lz4) with emscripten from Debian's sources into a cache in the build tree; built ones
# are skipped.
#
# Usage: scripts/build-web-deps.sh [--check]   (--check: exit 0 when everything is built)
#
# Layout under build/deps/web: dl/ (downloaded sources), src/ (unpacked), build/, install/,
# logs/. install/ is the prefix the `web` preset searches.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${PELMORIN_WEB_DEPS_DIR:-$root/build/deps/web}
toolchain=$root/cmake/emscripten.cmake
prefix=$cache/install
jobs=$(nproc)
tag=build-web-deps
# emcc's link steps run node scripts that need Debian's node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# shellcheck source=scripts/deps-common.sh
# (it uses jobs, tag, fingerprint and current)
# shellcheck disable=SC2034
source "$root/scripts/deps-common.sh"

# A stamp records what a library was built with; a change of these scripts, the toolchain or
# the compiler rebuilds.
fingerprint=$( {
  cat "${BASH_SOURCE[0]}" "$root/scripts/deps-common.sh" "$toolchain" "$root/cmake/giflib/CMakeLists.txt" \
    "$root/cmake/zlib/CMakeLists.txt"
  dpkg-query -W -f='${Version}' emscripten 2>/dev/null || echo unknown
} | sha256sum | cut -c1-16)

libraries=(zlib libpng libjpeg giflib lz4)

build_zlib() {
  local src
  src=$(fetch_source zlib)
  log "zlib from $(basename "$src")"
  cmake_build "$root/cmake/zlib" -DZLIB_SOURCE_DIR="$src"
}

build_libpng() {
  local src
  src=$(fetch_source libpng1.6)
  log "libpng from $(basename "$src")"
  cmake_build "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DPELMORIN_WEB_DEPS="$prefix" \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
}

main() {
  if [[ ${1:-} != --check ]] && ! command -v emcc >/dev/null; then
    die "emcc is missing (package emscripten; scripts/setup.sh installs it)"
  fi
  build_libraries "$@"
}

main "$@"
