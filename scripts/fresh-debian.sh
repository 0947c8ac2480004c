#!/usr/bin/env bash
# Proves the README's set-up on a minimal Debian 12: a debootstrap chroot gets a clone of the
# committed HEAD, runs the test command inside, then installs the built .deb on another fresh copy
# of the minimal system and converts an image with the installed tool.
#
# Usage (as root): scripts/fresh-debian.sh [--keep] [--cli-readme]
#   --keep                 leave the chroot in place afterwards (default: removed)
#   --cli-readme           instead: run the one sh block of README's section "## Build the command
#                          line from source" verbatim (bash -e, as root, from the clone's root), then
#                          convert an image with the installed pelmorin-cli and find its manual page
#   PELMORIN_FRESH_README  with --cli-readme, the README the block is taken from (default: the
#                          clone's README.md), to try a README before it is committed
#   PELMORIN_FRESH_DIR     where the cached base, the package cache and the chroots live
#                          (default build/fresh-debian in the work tree; never committed)
#   PELMORIN_FRESH_TEST    the command run inside, from the clone's root (default scripts/test.sh)
# The debootstrap mirror is the first Debian entry for bookworm in this machine's apt sources.
# Where this machine's network needs its own certificate authorities for TLS (NODE_EXTRA_CA_CERTS
# names them, as behind an inspecting proxy), the chroot's npm is given the same file.
# Everything is mounted in a private mount namespace and unmounted on exit, also on failure.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
work=${PELMORIN_FRESH_DIR:-$root/build/fresh-debian}
suite=bookworm
base=$work/base-$suite-minbase.tar
chroot_dir=$work/root
install_dir=$work/install-root
debs=$work/apt-archives
keep=0
mode=test
cli_heading='## Build the command line from source'

log() { printf 'fresh-debian: %s\n' "$*"; }
die() { printf 'fresh-debian: error: %s\n' "$*" >&2; exit 1; }

for arg in "$@"; do
  case $arg in
    --keep) keep=1 ;;
    --cli-readme) mode=cli-readme ;;
    --inner) ;;
    *) die "usage: scripts/fresh-debian.sh [--keep] [--cli-readme]" ;;
  esac
done

# The host's enabled apt source files, our own deb-src twin left out.
source_files() {
  local f
  shopt -s nullglob
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f $f && $(basename "$f") != pelmorin-deb-src.* ]] && printf '%s\n' "$f"
  done
  shopt -u nullglob
}

# The host's binary Debian entries (no deb-src, no third-party archives) in deb822 form, for the
# chroot's /etc/apt/sources.list.d/debian.sources: the fresh system sees the archives this one does.
debian_entries() {
  local f
  while read -r f; do
    case $f in
      *.sources)
        awk '
          function flush() { if (deb && debian && stanza != "") printf "%s\n", stanza; stanza = ""; deb = 0; debian = 0 }
          /^[[:space:]]*$/ { flush(); next }
          /^[[:space:]]*#/ { next }
          /^Types:/ { if ($0 ~ /[[:space:]]deb([[:space:]]|$)/) deb = 1; stanza = stanza "Types: deb\n"; next }
          /^URIs:.*debian/ || /^Signed-By:.*debian-archive-keyring/ { debian = 1 }
          /^Enabled:[[:space:]]*no/ { deb = 0 }
          { stanza = stanza $0 "\n" }
          END { flush() }' "$f"
        ;;
      *)
        # One-line form: deb [options] URI SUITE COMPONENTS...
        awk '$1 == "deb" && $0 ~ /debian/ {
               i = 2; opts = ""
               if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts " " $i; i++ } opts = opts " " $i; i++ }
               comps = ""; for (j = i + 2; j <= NF; j++) comps = comps " " $j
               printf "Types: deb\nURIs: %s\nSuites: %s\nComponents:%s\n", $i, $(i + 1), comps
               if (opts ~ /signed-by=/) { sub(/.*signed-by=/, "", opts); sub(/[] ].*/, "", opts); printf "Signed-By: %s\n", opts }
               printf "\n" }' "$f"
        ;;
    esac
  done < <(source_files)
}

# The mirror debootstrap fetches from: the first entry that serves the suite itself.
mirror_of() {
  debian_entries | awk -v suite="$suite" '
    /^URIs:/ { uri = $2 }
    /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) found = 1 }
    /^$/ { if (found && uri != "") { print uri; exit } found = 0; uri = "" }'
}

# A minimal system, made once and kept as a tarball; every run starts from a new copy of it.
ensure_base() {
  [[ -f $base ]] && return 0
  command -v debootstrap >/dev/null || {
    log "installing debootstrap"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap
  }
  local mirror tmp=$work/base-tmp
  mirror=$(mirror_of)
  [[ -n $mirror ]] || die "no Debian entry for $suite in this machine's apt sources"
  log "debootstrap --variant=minbase $suite from $mirror (once; cached in $base)"
  rm -rf "$tmp" && mkdir -p "$tmp"
  debootstrap --variant=minbase "$suite" "$tmp" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log" >&2; die "debootstrap failed (log: $work/debootstrap.log)"; }
  tar --numeric-owner -C "$tmp" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf "$tmp"
}

# Unpacks a new copy of the base into $1 and gives it this machine's Debian archives and name server.
new_system() {
  local dir=$1
  rm -rf --one-file-system "$dir" && mkdir -p "$dir"
  tar --numeric-owner -C "$dir" -xpf "$base"
  : >"$dir/etc/apt/sources.list"
  debian_entries >"$dir/etc/apt/sources.list.d/debian.sources"
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
  if [[ -n ${NODE_EXTRA_CA_CERTS:-} && -r $NODE_EXTRA_CA_CERTS ]]; then
    cp "$NODE_EXTRA_CA_CERTS" "$dir/etc/host-extra-ca.crt"
  fi
}

# Mount points made in this (private) namespace, unmounted in reverse order on exit.
mounted=()
mount_at() { # target, then mount's arguments
  local target=$1; shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}

# Stops whatever still runs inside a chroot (a lingering wineserver or Xvfb keeps mounts busy).
stop_inside() {
  local dir=$1 pid link signal
  for signal in TERM KILL; do
    for link in /proc/[0-9]*/root; do
      pid=${link#/proc/}; pid=${pid%/root}
      [[ $link -ef $dir ]] && kill -s "$signal" "$pid" 2>/dev/null || true
    done
    [[ $signal == KILL ]] || sleep 2
  done
}

cleanup() {
  local status=$? i
  stop_inside "$chroot_dir"
  stop_inside "$install_dir"
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  if findmnt -rn -o TARGET | grep -qE "^($chroot_dir|$install_dir)(/|$)"; then
    echo "fresh-debian: error: still mounted:" >&2
    findmnt -rn -o TARGET | grep -E "^($chroot_dir|$install_dir)(/|$)" >&2
    status=1
  fi
  # Never remove a tree with anything still mounted in it (/dev is bound in).
  if ((!keep)) && ! findmnt -rn -o TARGET | grep -qE "^$work/"; then
    rm -rf --one-file-system "$chroot_dir" "$install_dir"
  fi
  exit "$status"
}

mount_system() {
  local dir=$1
  mount_at "$dir/proc" -t proc proc
  mount_at "$dir/sys" -t sysfs sysfs
  mount_at "$dir/dev" --bind /dev
  mount_at "$dir/dev/pts" --bind /dev/pts
  mount_at "$dir/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev tmpfs
  # Downloaded packages are kept between runs, so a second run does not fetch them again.
  mkdir -p "$debs/partial"
  mount_at "$dir/var/cache/apt/archives" --bind "$debs"
}

in_chroot() { # dir, command...
  local dir=$1; shift
  local network=()
  [[ -f $dir/etc/host-extra-ca.crt ]] && network=(NODE_EXTRA_CA_CERTS=/etc/host-extra-ca.crt)
  chroot "$dir" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" "${network[@]}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# The 4 little-endian bytes of a number, as printf escapes.
le32() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $(($1 >> 8 & 255)))\\$(printf %03o $(($1 >> 16 & 255)))\\$(printf %03o $(($1 >> 24 & 255)))"; }

# The 54-byte header of a 120 x 32 24-bit bitmap stored bottom row first.
bitmap_header() {
  printf 'BM'; le32 $((54 + 11520)); le32 0; le32 54
  le32 40; le32 120; le32 32; printf '\001\000\030\000'; le32 0; le32 11520; le32 2835; le32 2835; le32 0; le32 0
}

# A 120 x 32 24-bit bitmap with a blue-to-red ramp along each row, made without any tool.
write_test_bitmap() {
  local file=$1 x y row="" b r
  {
    bitmap_header
    for ((x = 0; x < 120; x++)); do
      b=$((255 - x * 2)); r=$((x * 2))
      row+=$(printf '\\%03o\\%03o\\%03o' "$b" 128 "$r")
    done
    for ((y = 0; y < 32; y++)); do printf "$row"; done
  } >"$file"
}

# A 120 x 32 bitmap whose words are known from the format alone: the bottom row red, the top
# row blue, between them black with a white left column (channels only 0 or 255).
write_marked_bitmap() {
  local file=$1 x y red="" blue="" middle='\377\377\377'
  for ((x = 0; x < 120; x++)); do red+='\000\000\377'; blue+='\377\000\000'; done
  for ((x = 1; x < 120; x++)); do middle+='\000\000\000'; done
  {
    bitmap_header
    printf "$red"
    for ((y = 1; y < 31; y++)); do printf "$middle"; done
    printf "$blue"
  } >"$file"
}

# The one sh block of README's section headed exactly $cli_heading (up to the next # or ##
# heading; fences are tracked so a shell comment is no heading), on stdout; dies otherwise.
readme_block() { # README file
  local readme=$1 block code=0
  [[ -r $readme ]] || die "no README at $readme"
  block=$(awk -v heading="$cli_heading" '
    /^```/ {
      if (!fence) {
        fence = 1; lang = substr($0, 4); sub(/[ \t]+$/, "", lang)
        if (section && lang == "sh") { blocks++; capture = blocks == 1 }
      } else { fence = 0; capture = 0 }
      next
    }
    fence { if (capture) print; next }
    $0 == heading { headings++; section = 1; next }
    /^##? / { section = 0 }
    END { if (headings != 1) exit 3; if (blocks != 1) exit 4; if (fence) exit 5 }' "$readme") || code=$?
  case $code in
    0) ;;
    3) die "$readme: not exactly one heading '$cli_heading'" ;;
    4) die "$readme: the section '$cli_heading' does not hold exactly one \`\`\`sh block" ;;
    5) die "$readme: a code block is not closed" ;;
    *) die "$readme: could not be read (awk exit status $code)" ;;
  esac
  [[ -n ${block//[[:space:]]/} ]] || die "$readme: the sh block of '$cli_heading' is empty"
  printf '%s\n' "$block"
}

# The names and contents of a system's apt source lists.
apt_sources_of() {
  (cd "$1/etc/apt" && ls -A sources.list.d && cat sources.list sources.list.d/* 2>/dev/null) || true
}

# The committed HEAD, without its history, at /root/pelmorin in the chroot.
clone_head() { # commit
  git clone -q --no-checkout --no-hardlinks "$root" "$chroot_dir/root/pelmorin"
  git -C "$chroot_dir/root/pelmorin" -c advice.detachedHead=false checkout -q --detach "$1"
  rm -rf "$chroot_dir/root/pelmorin/.git" # git is not on the fresh system, and nothing there needs it
}

# README's command-line-only route, word for word, on a bare minimal system; then the installed
# tool converts a bitmap whose words are known, and man finds its page.
cli_readme() { # commit
  local start=$SECONDS status=0 head=$1 readme results=() sources_before block_time
  log "new minimal system in $chroot_dir"
  new_system "$chroot_dir"
  clone_head "$head"
  readme=${PELMORIN_FRESH_README:-$chroot_dir/root/pelmorin/README.md}
  readme_block "$readme" >"$chroot_dir/root/readme-cli.sh"
  log "README's '$cli_heading' block, from $readme:"
  sed 's/^/    /' "$chroot_dir/root/readme-cli.sh"
  write_marked_bitmap "$chroot_dir/tmp/marked.bmp"
  sources_before=$(apt_sources_of "$chroot_dir")
  mount_system "$chroot_dir"

  log "running it with bash -e as root in /root/pelmorin (HEAD $head)"
  block_time=$SECONDS
  if in_chroot "$chroot_dir" bash -c 'cd /root/pelmorin && exec bash -e /root/readme-cli.sh'; then
    results+=("PASS README's block ran to the end")
  else
    results+=("FAIL README's block (exit status $?)"); status=1
  fi
  block_time=$((SECONDS - block_time))
  if [[ $(apt_sources_of "$chroot_dir") == "$sources_before" ]]; then
    results+=("PASS apt sources as before")
  else
    results+=("FAIL apt sources changed by README's block"); status=1
    diff <(echo "$sources_before") <(apt_sources_of "$chroot_dir") || true
  fi

  # Each check: what it shows, then a bash -e script run in the chroot. Word values: R 15-11,
  # G 10-5, B 4-0 with bit 5 set (16); R 17-12, G 11-6, B 5-0 with bit 0 set (18); the bottom
  # row first, so word 0 is the bottom-left pixel and word 3720 the top-left one.
  local words='word() { od -An -v --endian=little -t x$2 -j $(($3 * $2)) -N $2 "$1" | tr -d " "; }'
  local checks=(
    "command -v pelmorin-cli is /usr/local/bin/pelmorin-cli"
    'test "$(command -v pelmorin-cli)" = /usr/local/bin/pelmorin-cli'
    "the installed tool is static"
    'ldd /usr/local/bin/pelmorin-cli 2>&1 | grep -qE "not a dynamic executable|statically linked"'
    "pelmorin-cli --version"
    'test "$(pelmorin-cli --version)" = "Pelmorin Version 1.0"'
    "16 bits: 7680 bytes, red bottom row, white left column, black, blue top row"
    "$words"'
      cd /tmp && pelmorin-cli marked.bmp marked.raw
      test "$(stat -c %s marked.raw)" = 7680
      for expected in 0:f820 119:f820 120:ffff 121:0020 3719:0020 3720:003f 3839:003f; do
        test "$(word marked.raw 2 ${expected%:*})" = "${expected#*:}" || { echo "word ${expected%:*}: $(word marked.raw 2 ${expected%:*}), not ${expected#*:}" >&2; exit 1; }
      done'
    "18 bits: 15360 bytes, the same pixels"
    "$words"'
      cd /tmp && pelmorin-cli -f 18 marked.bmp marked18.raw
      test "$(stat -c %s marked18.raw)" = 15360
      for expected in 0:0003f001 120:0003ffff 121:00000001 3720:0000003f 3839:0000003f; do
        test "$(word marked18.raw 4 ${expected%:*})" = "${expected#*:}" || { echo "word ${expected%:*}: $(word marked18.raw 4 ${expected%:*}), not ${expected#*:}" >&2; exit 1; }
      done'
    "man -w pelmorin-cli finds the installed manual page, and man shows it"
    'page=$(man -w pelmorin-cli); echo "man -w: $page"
      test "$page" -ef /usr/local/share/man/man1/pelmorin-cli.1.gz # /usr/local/man links to share/man
      man pelmorin-cli 2>/dev/null | grep -q "^SYNOPSIS"'
  )
  local i
  for ((i = 0; i < ${#checks[@]}; i += 2)); do
    if in_chroot "$chroot_dir" bash -ec "${checks[i + 1]}"; then
      results+=("PASS ${checks[i]}")
    else
      results+=("FAIL ${checks[i]}"); status=1
    fi
  done

  printf '\n==== fresh-debian --cli-readme summary (%d s; README'"'"'s block %d s)\n' $((SECONDS - start)) "$block_time"
  printf '%s\n' "${results[@]}"
  if ((status == 0)); then echo "fresh-debian --cli-readme: PASS"; else echo "fresh-debian --cli-readme: FAIL"; fi
  return "$status"
}

inner() {
  trap cleanup EXIT
  local start=$SECONDS status head test_cmd=${PELMORIN_FRESH_TEST:-scripts/test.sh}
  ensure_base
  head=$(git -C "$root" rev-parse HEAD)
  git -C "$root" diff --quiet HEAD || log "note: uncommitted changes are not part of the run (HEAD $head)"
  if [[ $mode == cli-readme ]]; then
    cli_readme "$head"
    return
  fi

  log "new minimal system in $chroot_dir"
  new_system "$chroot_dir"
  clone_head "$head"
  local sources_before
  sources_before=$(apt_sources_of "$chroot_dir")
  mount_system "$chroot_dir"

  log "running $test_cmd inside (HEAD $head)"
  set +e
  in_chroot "$chroot_dir" bash -c "cd /root/pelmorin && $test_cmd"
  status=$?
  set -e
  local test_time=$((SECONDS - start)) results=()
  if ((status == 0)); then results+=("PASS $test_cmd"); else results+=("FAIL $test_cmd (exit status $status)"); fi

  if [[ $(apt_sources_of "$chroot_dir") == "$sources_before" ]]; then
    results+=("PASS apt sources as before set-up")
  else
    results+=("FAIL apt sources changed by set-up")
    diff <(echo "$sources_before") <(apt_sources_of "$chroot_dir") || true
    status=1
  fi

  # The packages, then the .deb on a system that has nothing but the minimal base.
  local deb=""
  if ((status == 0)); then
    log "scripts/package.sh inside"
    if in_chroot "$chroot_dir" bash -c 'cd /root/pelmorin && scripts/package.sh'; then
      deb=$(ls "$chroot_dir"/root/pelmorin/build/packages/pelmorin_*_amd64.deb 2>/dev/null | head -n 1)
    fi
    if [[ -n $deb ]]; then results+=("PASS scripts/package.sh: $(basename "$deb")"); else results+=("FAIL scripts/package.sh"); status=1; fi
  fi
  if [[ -n $deb ]]; then
    log "installing $(basename "$deb") on another new minimal system"
    new_system "$install_dir"
    cp "$deb" "$install_dir/root/"
    write_test_bitmap "$install_dir/tmp/ramp.bmp"
    cp "$install_dir/tmp/ramp.bmp" "$chroot_dir/tmp/ramp.bmp"
    in_chroot "$chroot_dir" /root/pelmorin/build/linux/bin/pelmorin-cli /tmp/ramp.bmp /tmp/expected.raw
    mount_at "$install_dir/proc" -t proc proc
    if in_chroot "$install_dir" bash -c "
        set -e
        cd /root && apt-get install -y -q ./$(basename "$deb")
        test \"\$(pelmorin-cli --version)\" = \"Pelmorin Version 1.0\"
        pelmorin-cli /tmp/ramp.bmp /tmp/ramp.raw
        pelmorin-cli -f 18 /tmp/ramp.bmp /tmp/ramp18.raw
        test \$(stat -c %s /tmp/ramp.raw) = 7680
        test \$(stat -c %s /tmp/ramp18.raw) = 15360
        test -f /usr/share/man/man1/pelmorin-cli.1.gz
        test -f /usr/share/doc/pelmorin/copyright" &&
      cmp "$chroot_dir/tmp/expected.raw" "$install_dir/tmp/ramp.raw"; then
      results+=("PASS apt-get install ./$(basename "$deb") on a bare minimal system; the installed pelmorin-cli converts as the built one")
    else
      results+=("FAIL installing $(basename "$deb") or converting with it")
      status=1
    fi
  fi

  printf '\n==== fresh-debian summary (%d s; the test command %d s)\n' $((SECONDS - start)) "$test_time"
  printf '%s\n' "${results[@]}"
  if ((status == 0)); then echo "fresh-debian: passed"; else echo "fresh-debian: FAILED"; fi
  return "$status"
}

((EUID == 0)) || die "needs root (debootstrap, chroot, mount)"
mkdir -p "$work"
if [[ ${1:-} == --inner ]]; then
  inner
else
  exec 9>"$work/.lock"
  flock -n 9 || die "another run uses $work"
  # Own mount namespace: no mount made here is seen by the machine, and none outlives the run.
  exec unshare --mount --propagation private "${BASH_SOURCE[0]}" --inner "$@"
fi
