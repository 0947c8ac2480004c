# shellcheck shell=bash disable=SC2154
# Shared steps of the scripts that build libraries from Debian's sources into a cache:
# stamps, quiet logged steps, fetching a source package, the libraries both builds share and the
# build loop. Sourced; the caller sets `root`, `cache`, `prefix`, `toolchain`, `jobs`, `tag` (the
# prefix of its messages), `fingerprint` and `libraries`, and defines build_<name> for the others.

log() { printf '%s: %s\n' "$tag" "$*"; }
die() { printf '%s: error: %s\n' "$tag" "$*" >&2; exit 1; }

stamp_of() { printf '%s\n' "$fingerprint"; }
is_built() { [[ -f $prefix/.stamps/$1 && $(cat "$prefix/.stamps/$1") == "$(stamp_of "$1")" ]]; }
mark_built() { mkdir -p "$prefix/.stamps"; stamp_of "$1" >"$prefix/.stamps/$1"; }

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
  if ((${#sorted[@]})); then printf '%s\n' "${sorted[@]}"; fi
}

apt_source() {
  local opts=(-q)
  # As root, apt would hand the download to its _apt user, who cannot write into the cache.
  ((EUID != 0)) || opts+=(-o APT::Sandbox::User=root)
  apt-get "${opts[@]}" source --download-only "$@"
}

# Unpacks Debian's source of $1 into src/ and prints the tree's path. Debian's own patches
# (security fixes included) are applied, so the build decodes like the Linux build's libraries.
# The newest listed version can be missing on the mirror, so older ones are tried; when no
# complete source package can be fetched, the upstream tarball alone is used.
# A source package of $1 already downloaded here or by another deps build (build/deps/*/dl):
# of the versions apt lists ($2...), the newest present; without a list, the newest present.
local_dsc() {
  local pkg=$1 v dsc found=() best='' bestdsc=''; shift
  shopt -s nullglob
  found=("$cache/dl/$pkg/${pkg}"_*.dsc "$root"/build/deps/*/dl/"$pkg/${pkg}"_*.dsc)
  shopt -u nullglob
  for v in "$@"; do
    for dsc in "${found[@]}"; do
      [[ $(basename "$dsc") == "${pkg}_${v#*:}.dsc" ]] && { printf '%s\n' "$dsc"; return; }
    done
  done
  (($#)) && return
  for dsc in "${found[@]}"; do
    v=$(basename "$dsc" .dsc); v=${v#"${pkg}"_}
    if [[ -z $best ]] || dpkg --compare-versions "$v" gt "$best"; then best=$v; bestdsc=$dsc; fi
  done
  [[ -z $best ]] || printf '%s\n' "$bestdsc"
}

fetch_source() {
  local pkg=$1 v dir dl=$cache/dl/$1 versions dsc
  mapfile -t versions < <(source_versions "$pkg")
  mkdir -p "$dl" "$cache/src"
  dsc=$(local_dsc "$pkg" "${versions[@]}")
  if [[ -n $dsc ]]; then
    v=$(basename "$dsc" .dsc); v=${v#"${pkg}"_}
    dir=$cache/src/$pkg-$v
    if [[ ! -d $dir/.pelmorin-unpacked ]]; then
      rm -rf "$dir"
      run_logged dpkg-source --no-check -x "$dsc" "$dir"
      mkdir "$dir/.pelmorin-unpacked"
    fi
    printf '%s\n' "$dir"
    return
  fi
  ((${#versions[@]})) || die "apt knows no source of $pkg: is a deb-src entry configured (scripts/setup.sh adds one)?"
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

# Configures, builds and installs the CMake project $1 into the prefix with the toolchain file
# $toolchain; further arguments go to the configure step.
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

# The library alone, static: the same source as Debian's liblz4 on Linux, so every build
# compresses to the same bytes.
build_lz4() {
  local src
  src=$(fetch_source lz4)
  log "lz4 from $(basename "$src")"
  cmake_build "$src/build/cmake" -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
    -DLZ4_BUILD_CLI=OFF -DLZ4_BUILD_LEGACY_LZ4C=OFF
}

# Builds each of `libraries` not built yet; with --check only says whether all are built.
build_libraries() {
  local name todo=()
  if [[ ${1:-} == --check ]]; then
    for name in "${libraries[@]}"; do is_built "$name" || return 1; done
    return 0
  fi
  mkdir -p "$cache/logs"
  exec 9>"$cache/.lock"
  flock 9
  for name in "${libraries[@]}"; do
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
