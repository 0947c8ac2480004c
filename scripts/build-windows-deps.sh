#!/usr/bin/env bash
# Builds the static Windows libraries the mingw build links (libpng, libjpeg-turbo, giflib, lz4,
# GoogleTest) from Debian's sources into a cache in the build tree; built ones are skipped.
#
# Usage: scripts/build-windows-deps.sh [--check]   (--check: exit 0 when everything is built)
#
# Layout under build/deps/windows: dl/ (downloaded sources), src/ (unpacked), build/, install/,
# logs/. install/ is the prefix the `windows` preset searches.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${PELMORIN_DEPS_DIR:-$root/build/deps/windows}
toolchain=$root/cmake/mingw-w64.cmake
prefix=$cache/install
jobs=$(nproc)
tag=build-windows-deps

# A stamp records what a library was built with; a change of this script or the toolchain rebuilds.
fingerprint=$(cat "${BASH_SOURCE[0]}" "$root/scripts/deps-common.sh" "$toolchain" \
  "$root/cmake/mingw-static-libs.cmake" "$root/cmake/giflib/CMakeLists.txt" | sha256sum | cut -c1-16)

libraries=(libpng libjpeg giflib lz4 googletest)

# shellcheck source=scripts/deps-common.sh
source "$root/scripts/deps-common.sh"

# GoogleTest comes from the installed package, so its version is part of its stamp.
stamp_of() {
  if [[ $1 == googletest ]]; then
    printf '%s %s\n' "$fingerprint" "$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || echo unknown)"
  else
    printf '%s\n' "$fingerprint"
  fi
}

build_libpng() {
  local src
  src=$(fetch_source libpng1.6)
  log "libpng from $(basename "$src")"
  cmake_build "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}

build_googletest() {
  [[ -f /usr/src/googletest/CMakeLists.txt ]] || die "/usr/src/googletest is missing (package googletest)"
  log "GoogleTest from /usr/src/googletest $(dpkg-query -W -f='${Version}' googletest 2>/dev/null || true)"
  # Win32 threading inside GoogleTest, as on any Windows build.
  cmake_build /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads=ON
}

main() { build_libraries "$@"; }

main "$@"
