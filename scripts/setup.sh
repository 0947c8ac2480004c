#!/usr/bin/env bash
# Prepares a Debian 12 machine for building and testing Pelmorin: installs the missing packages,
# builds the static Windows libraries into build/deps/windows and the WebAssembly ones into
# build/deps/web, and creates the wine prefix.
# Safe to run again; takes a second when everything is already there.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config xz-utils dpkg-dev
  libpng-dev libjpeg62-turbo-dev libgif-dev zlib1g-dev liblz4-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev llvm
  g++-mingw-w64-x86-64 libz-mingw-w64-dev
  wine wine64 xvfb xauth x11-apps
  imagemagick hyperfine time lintian valgrind
  python3-pil python3-lz4 netpbm libpixman-1-0
  emscripten chromium
)

# The deb-src entries set-up adds while it fetches Debian's sources, and removes afterwards.
own_source_lists=(/etc/apt/sources.list.d/pelmorin-deb-src.sources /etc/apt/sources.list.d/pelmorin-deb-src.list)

log() { printf 'setup: %s\n' "$*"; }
die() { printf 'setup: error: %s\n' "$*" >&2; exit 1; }

as_root() {
  if ((EUID == 0)); then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    die "needs root to run: $*"
  fi
}

missing_packages() {
  local installed
  # dpkg-query exits non-zero when any package is unknown to dpkg, which is what we ask about.
  installed=$({ dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true; } |
    awk '/ install ok installed$/ {print $1}')
  printf '%s\n' "${packages[@]}" | grep -vxF -f <(printf '%s\n' "$installed") || true
}

source_lists() {
  shopt -s nullglob
  printf '%s\n' /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources
  shopt -u nullglob
}

has_deb_src() {
  local f
  while read -r f; do
    [[ -f $f && $f != /etc/apt/sources.list.d/pelmorin-deb-src.* ]] || continue
    grep -Eq '^[[:space:]]*deb-src[[:space:]]|^Types:.*[[:space:]]deb-src([[:space:]]|$)' "$f" && return 0
  done < <(source_lists)
  return 1
}

# The deb-src twin of one source list: its entries for Debian's archives (by URI, key or suite),
# with the type changed.
deb_src_twin_of() {
  case $1 in
    *.sources)
      awk '
        function flush() { if (deb && debian && stanza != "") printf "%s\n", stanza; stanza = ""; deb = 0; debian = 0 }
        /^[[:space:]]*$/ { flush(); next }
        /^Types:/ { if ($0 ~ /[[:space:]]deb([[:space:]]|$)/) deb = 1; stanza = stanza "Types: deb-src\n"; next }
        /^URIs:.*debian/ || /^Signed-By:.*debian-archive-keyring/ || /^Suites:[[:space:]]+bookworm/ { debian = 1 }
        /^Enabled:[[:space:]]*no/ { deb = 0 }
        { stanza = stanza $0 "\n" }
        END { flush() }' "$1"
      ;;
    *)
      grep -E '^[[:space:]]*deb[[:space:]].*(debian|[[:space:]]bookworm(-[a-z]+)?[[:space:]])' "$1" | sed -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/' || true
      ;;
  esac
}

# apt-get source needs a deb-src twin of the machine's Debian entries.
add_deb_src_twin() {
  local f twin deb822="" one_line=""
  while read -r f; do
    [[ -f $f ]] || continue
    twin=$(deb_src_twin_of "$f")
    [[ -n $twin ]] || continue
    if [[ $f == *.sources ]]; then deb822+=$twin$'\n\n'; else one_line+=$twin$'\n'; fi
  done < <(source_lists)
  [[ -n $deb822$one_line ]] || die "found no Debian entry in the apt source lists to make a deb-src twin of"
  # Removed again however set-up ends, so the machine's sources stay as they were.
  trap remove_deb_src_twin EXIT
  if [[ -n $deb822 ]]; then
    log "adding deb-src entries for now: ${own_source_lists[0]}"
    printf '%s' "$deb822" | as_root tee "${own_source_lists[0]}" >/dev/null
  fi
  if [[ -n $one_line ]]; then
    log "adding deb-src entries for now: ${own_source_lists[1]}"
    printf '%s' "$one_line" | as_root tee "${own_source_lists[1]}" >/dev/null
  fi
}

# Removes the deb-src entries (also ones an earlier set-up left behind) and updates apt once
# more, so their source indexes go too.
remove_deb_src_twin() {
  local f removed=0
  for f in "${own_source_lists[@]}"; do
    if [[ -e $f ]]; then
      as_root rm -f "$f"
      removed=1
    fi
  done
  ((removed)) || return 0
  log "removed the deb-src entries again"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null ||
    log "apt-get update failed (harmless: only stale source indexes remain)"
}

has_source_index() { apt-cache showsrc giflib 2>/dev/null | grep -q '^Version:'; }

main() {
  local missing need_sources=0
  mapfile -t missing < <(missing_packages)

  # Debian's sources are only needed while the Windows libraries are not built yet.
  if ! { [[ -x $root/scripts/build-windows-deps.sh ]] && command -v cmake >/dev/null &&
    "$root/scripts/build-windows-deps.sh" --check && "$root/scripts/build-web-deps.sh" --check; }; then
    need_sources=1
  fi
  if ((need_sources)) && ! has_deb_src; then
    add_deb_src_twin
  fi

  if ((${#missing[@]})) || { ((need_sources)) && ! has_source_index; }; then
    log "apt-get update"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  fi
  if ((${#missing[@]})); then
    log "installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
  fi
  ((${#missing[@]})) || log "Debian packages: all installed"
  # npm installs the web tests' browser driver. Debian's nodejs (emscripten pulls it in) comes
  # without it; a Node.js from elsewhere brings its own, and Debian's npm would conflict with it.
  if ! command -v npm >/dev/null; then
    log "installing: npm"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q npm
  fi

  "$root/scripts/build-windows-deps.sh"
  "$root/scripts/build-web-deps.sh"
  remove_deb_src_twin
  trap - EXIT

  # shellcheck source=wine-env.sh
  source "$root/scripts/wine-env.sh"
  pelmorin_wine_ready
  log "ready (wine prefix $WINEPREFIX)"
}

main "$@"
