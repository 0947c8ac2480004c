#!/usr/bin/env bash
# Builds the static Windows libraries the mingw build links (libpng, libjpeg-turbo, giflib,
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

# A stamp records what a library was built with; a change of this script or the toolchain rebuilds.
fingerprint=$(cat "${BASH_SOURCE[0]}" "$toolchain" "$root/cmake/mingw-static-libs.cmake" \
  "$root/cmake/giflib/CMakeLists.txt" | sha256sum | cut -c1-16)

log() { printf 'build-windows-deps: %s\n' "$*"; }
die() { printf 'build-windows-deps: error: %s\n' "$*" >&2; exit 1; }

# GoogleTest comes from the installed package, so its version is part of its stamp.
stamp_of() {
  if [[ $1 == googletest ]]; then
    printf '%s %s\n' "$fingerprint" "$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || echo unknown)"
  else
    printf '%s\n' "$fingerprint"
  fi
}
is_built() { [[ -f $prefix/.stamps/$1 && $(cat "$prefix/.stamps/$1") == "$(stamp_of "$1")" ]]; }
mark_built() { mkdir -p "$prefix/.stamps"; stamp_of "$1" >"$prefix/.stamps/$1"; }

# The library being built; its steps are logged to logs/<name>.log.
current=
logfile() { printf '%s/logs/%s.log' "$cache" "$current"; }

# Runs a build step quietly into the log; shows the log's end when it fails.
run_logged() {
  if ! nice "$@" >>"$(logfile)" 2>&1; then
    tail -n 40 "$(logfile)" >&2
    die "$current: step failed: $* (full log: $(logfile))"
  fi
}

# Source versions of a Debian source package that apt knows, newest first.
source_versions() {
  local pkg=$1 v sorted=() i
  while read -r v; do
    i=${#sorted[@]}
    sorted+=("$v")
    while ((i > 0)) && dpkg --compare-versions "${sorted[i-1]}" lt "$v"; do
      sorted[i]=${sorted[i-1]}
      sorted[i-1]=$v
      i=$((i - 1))
    done
  done < <(apt-cache showsrc "$pkg" 2>/dev/null |
    awk -v pkg="$pkg" '/^Package: /{p=$2} /^Version: /{if (p == pkg) print $2}' | sort -u)
  printf '%s\n' "${sorted[@]}"
}

apt_source() {
  local opts=(-q)
  # As root, apt would hand the download to its _apt user, who cannot write into the cache.
  ((EUID != 0)) || opts+=(-o APT::Sandbox::User=root)
  apt-get "${opts[@]}" source --download-only "$@"
}

# Unpacks Debian's source of $1 into src/ and prints the tree's path. Debian's own patches
# (security fixes included) are applied, so Windows decodes like the Linux build's libraries.
# The newest listed version can be missing on the mirror, so older ones are tried; when no
# complete source package can be fetched, the upstream tarball alone is used.
fetch_source() {
  local pkg=$1 v dir dl=$cache/dl/$1 versions
  mapfile -t versions < <(source_versions "$pkg")
  ((${#versions[@]})) || die "apt knows no source of $pkg: is a deb-src entry configured (scripts/setup.sh adds one)?"
  mkdir -p "$dl" "$cache/src"
  for v in "${versions[@]}"; do
    dir=$cache/src/$pkg-${v#*:}
    if [[ -d $dir/.pelmorin-unpacked ]]; then printf '%s\n' "$dir"; return; fi
    if (cd "$dl" && apt_source "$pkg=$v") >>"$(logfile)" 2>&1; then
      rm -rf "$dir"
      run_logged dpkg-source --no-check -x "$dl/${pkg}_${v#*:}.dsc" "$dir"
      mkdir "$dir/.pelmorin-unpacked"
      printf '%s\n' "$dir"
      return
    fi
    log "$pkg $v: source package not fetchable, trying an older one" >&2
  done
  for v in "${versions[@]}"; do
    if (cd "$dl" && apt_source --tar-only "$pkg=$v") >>"$(logfile)" 2>&1; then
      local upstream=${v#*:} tarball
      upstream=${upstream%-*}
      tarball=$(ls "$dl/${pkg}_${upstream}".orig.tar.* | head -n 1)
      dir=$cache/src/$pkg-$upstream-upstream
      rm -rf "$dir" && mkdir -p "$dir"
      run_logged tar -xf "$tarball" -C "$dir" --strip-components=1
      mkdir "$dir/.pelmorin-unpacked"
      log "$pkg: using the upstream tarball $upstream without Debian's patches" >&2
      printf '%s\n' "$dir"
      return
    fi
  done
  die "could not fetch any source of $pkg (tried: ${versions[*]}; a stale index? apt-get update); see $(logfile)"
}

cmake_build() {
  local source=$1; shift
  local tree=$cache/build/$current
  rm -rf "$tree" && mkdir -p "$tree"
  # Configured from inside its tree: relative install dirs on the command line would otherwise
  # be made absolute against the caller's directory.
  (cd "$tree" && run_logged cmake -S "$source" -B . -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@")
  run_logged cmake --build "$tree" -j "$jobs"
  run_logged cmake --install "$tree"
}

build_libpng() {
  local src
  src=$(fetch_source libpng1.6)
  log "libpng from $(basename "$src")"
  cmake_build "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}

build_libjpeg() {
  local src
  src=$(fetch_source libjpeg-turbo)
  log "libjpeg-turbo from $(basename "$src")"
  cmake_build "$src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF
}

build_giflib() {
  local src
  src=$(fetch_source giflib)
  log "giflib from $(basename "$src")"
  cmake_build "$root/cmake/giflib" -DGIFLIB_SOURCE_DIR="$src"
}

build_googletest() {
  [[ -f /usr/src/googletest/CMakeLists.txt ]] || die "/usr/src/googletest is missing (package googletest)"
  log "GoogleTest from /usr/src/googletest $(dpkg-query -W -f='${Version}' googletest 2>/dev/null || true)"
  # Win32 threading inside GoogleTest, as on any Windows build.
  cmake_build /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads=ON
}

main() {
  if [[ ${1:-} == --check ]]; then
    for name in libpng libjpeg giflib googletest; do is_built "$name" || return 1; done
    return 0
  fi
  mkdir -p "$cache/logs"
  exec 9>"$cache/.lock"
  flock 9
  local name todo=()
  for name in libpng libjpeg giflib googletest; do
    is_built "$name" || todo+=("$name")
  done
  if ((${#todo[@]} == 0)); then
    log "all built in $prefix"
    return
  fi
  for name in "${todo[@]}"; do
    current=$name
    : >"$(logfile)"
    "build_$name"
    mark_built "$name"
  done
  log "done: ${todo[*]} in $prefix"
}

main "$@"
