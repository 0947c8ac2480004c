#!/usr/bin/env bash
# Builds the release packages from the presets: build/packages/pelmorin_VERSION_amd64.deb (the
# static pelmorin-cli, its manual page, the web page and documentation; checked with lintian) and
# build/packages/pelmorin-VERSION-windows-x64.zip (Pelmorin.exe and pelmorin-cli.exe stripped,
# the web page, README, LICENSE, LICENSES/; checked to import only Windows system DLLs). Both are
# checked to carry the full licence text of everything built in (cmake/packaging/licenses/).
#
# Usage: scripts/package.sh      PELMORIN_SKIP_SETUP=1 skips scripts/setup.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
out=build/packages

log() { printf 'package: %s\n' "$*"; }
die() { printf 'package: error: %s\n' "$*" >&2; exit 1; }

licenses=cmake/packaging/licenses
# In every program and the web page.
libraries=(libpng zlib libjpeg-turbo giflib lz4)
# The page's own run-time, in both packages with it.
page_runtime=(emscripten musl)

# Checks that FILE holds each TEXT whole, as a DEP-5 copyright file's fields (kind dep5) or as a
# web page's text (kind html); trailing blanks aside. Prints the texts it lacks.
holds_texts() { # kind file text-files...
  python3 - "$@" <<'EOF'
import html, re, sys
kind, path, *texts = sys.argv[1:]
data = open(path, encoding='utf-8').read()
if kind == 'dep5':
    # A field's continuation lines lose their leading space; " ." is an empty line.
    data = '\n'.join('' if line == ' .' else line[1:] if line.startswith(' ') else line
                     for line in data.splitlines())
else:
    data = html.unescape(data)
def plain(text):
    return re.sub(r'[ \t]+$', '', text, flags=re.M).strip('\n')
data = plain(data)
missing = [t for t in texts if plain(open(t, encoding='utf-8').read()) not in data]
print(' '.join(missing))
sys.exit(1 if missing else 0)
EOF
}
texts() { local name; for name in "$@"; do printf '%s/%s.txt\n' "$licenses" "$name"; done; }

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
# The copyright file holds Pelmorin's licence and every built-in library's, the GCC Runtime
# Library Exception and the page's run-time, in full; the page in the package shows them too.
check=build/packages-check
rm -rf "$check" && mkdir -p "$check"
dpkg-deb -x "$out/$deb" "$check/deb"
mapfile -t deb_texts < <(texts "${libraries[@]}" gcc-runtime-library-exception "${page_runtime[@]}")
lacking=$(holds_texts dep5 "$check/deb/usr/share/doc/pelmorin/copyright" LICENSE "${deb_texts[@]}") ||
  die "$deb: /usr/share/doc/pelmorin/copyright lacks the text of $lacking"
grep -q '<details id="licences"' "$check/deb/usr/share/pelmorin/pelmorin.html" ||
  die "$deb: the web page has no Licences section"
mapfile -t page_texts < <(texts "${libraries[@]}" "${page_runtime[@]}")
lacking=$(holds_texts html "$check/deb/usr/share/pelmorin/pelmorin.html" LICENSE "${page_texts[@]}") ||
  die "$deb: the web page lacks the text of $lacking"
log "$deb: copyright and web page hold all ${#deb_texts[@]} licence texts and Pelmorin's"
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
# Every text of licenses/ applies to the zip (the page's run-time included); the GPL is the one
# the GCC Runtime Library Exception adds to.
mkdir "$stage/LICENSES"
cp "$licenses"/*.txt "$stage/LICENSES/"
cp LICENSE "$stage/LICENSES/pelmorin.txt"
cp /usr/share/common-licenses/GPL-3 "$stage/LICENSES/GPL-3.txt"
scripts/check-windows-imports.sh "$stage"/*.exe || die "a program of $name.zip needs a DLL that is not Windows' own"
(cd "$stage/.." && cmake -E tar cf "$root/$out/$name.zip" --format=zip "$name")
# The zip as made: LICENSES/ holds each library's and run-time's text unchanged.
mkdir "$check/zip"
(cd "$check/zip" && cmake -E tar xf "$root/$out/$name.zip")
unpacked=$check/zip/$name/LICENSES
for library in "${libraries[@]}" gcc-runtime-library-exception mingw-w64-runtime winpthreads "${page_runtime[@]}"; do
  cmp -s "$licenses/$library.txt" "$unpacked/$library.txt" ||
    die "$name.zip: LICENSES/$library.txt is missing or differs from $licenses/$library.txt"
done
cmp -s LICENSE "$unpacked/pelmorin.txt" || die "$name.zip: LICENSES/pelmorin.txt is missing or not LICENSE"
log "$name.zip: LICENSES/ holds $(find "$unpacked" -type f | wc -l) texts"
rm -rf "$check"

log "done:"
ls -l "$out" | awk 'NR > 1 {printf "  %s  %s bytes\n", $NF, $5}'
(cd "$stage" && ls -l ./*.exe | awk '{printf "  %s  %s bytes\n", $NF, $5}')
