#!/usr/bin/env bash
# Replays the hostile corpus through the command line, one process per file, and checks each:
# the exit status and message its manifest line names, a target from before left byte for
# byte (or none created) whenever the conversion is refused, the source unchanged, no crash,
# and the process held to 20 s of processor time and 150 MB of address space (a sanitized
# build reserves terabytes of address space, so it is held by its allocation limit instead).
#
#   tests/hostile/replay-hostile.sh PELMORIN_CLI MAKE_HOSTILE WORKDIR
set -euo pipefail

if [[ $# -ne 3 ]]; then
  echo "usage: $0 PELMORIN_CLI MAKE_HOSTILE WORKDIR" >&2
  exit 2
fi
cli=$1 maker=$2 work=$3

rm -rf "$work"
mkdir -p "$work/corpus" "$work/out"
"$maker" "$work/corpus"
(cd "$work/corpus" && sha256sum -- *) >"$work/sources.sha256"
printf 'a target from before\n' >"$work/before"

sanitized=0
memory=$((150 * 1024))
if grep -q __asan_init "$cli"; then
  sanitized=1
  memory=unlimited
  asan_options=${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_allocation_size_mb=100
fi

# The messages a refusal may print: those the manifest names.
declare -A messages=()
while IFS=$'\t' read -r _ status message; do
  [[ $status == 1 ]] && messages[$message]=1
done <"$work/corpus/manifest.tsv"

# The tool's fixed text in a message "pelmorin-cli: SOURCE: TEXT" or "... TEXT (reason)": one of
# the manifest's texts, or the whole message when it has none of them.
fixed_text() { # message source
  local text=${1#"pelmorin-cli: $2: "} known
  for known in "${!messages[@]}"; do
    if [[ $text == "$known" || $text == "$known ("*")" ]]; then
      printf '%s' "$known"
      return
    fi
  done
  printf '%s' "$1"
}

failures=0
count=0
existing_is_before=0
fail() {
  echo "FAIL $name: $*"
  failures=$((failures + 1))
}

while IFS=$'\t' read -r name want_status want_message; do
  count=$((count + 1))
  # Every other file meets a target that is already there; the others must not create one.
  if ((count % 2)); then
    target=$work/out/existing.bin had_target=1
    [[ $existing_is_before == 1 ]] || cp "$work/before" "$target"
    existing_is_before=0
  else
    target=$work/out/new.bin had_target=0
    [[ -e $target ]] && rm "$target"
  fi

  # The leak check at exit costs more than the conversion; the in-process tests already check
  # every file, so here it runs for every eighth process.
  ((sanitized)) && export ASAN_OPTIONS=$asan_options:detect_leaks=$((count % 8 == 1))

  set +e
  (ulimit -v "$memory" -t 20; exec "$cli" "$work/corpus/$name" "$target") 2>"$work/stderr" </dev/null
  status=$?
  set -e
  message=$(<"$work/stderr")
  text=$(fixed_text "$message" "$work/corpus/$name")

  if ((status > 1)); then
    fail "exit status $status (a crash, or over its time or memory): ${message:0:300}"
    continue
  fi
  if [[ $want_status != '*' ]]; then
    [[ $status == "$want_status" && $text == "$want_message" ]] ||
      fail "expected exit $want_status '$want_message', got exit $status '$message'"
  elif ((status == 1)) && [[ -z ${messages[$text]+set} ]]; then
    fail "refused with an unexpected message '$message'"
  elif ((status == 0)) && [[ -n $message ]]; then
    fail "converted but printed '$message'"
  fi
  if ((status == 0)); then
    size=$(stat -c %s "$target" 2>/dev/null || echo none)
    [[ $size == 7680 ]] || fail "converted but the target holds $size bytes, not 7680"
  elif ((had_target)); then
    cmp -s "$work/before" "$target" && existing_is_before=1 || fail "refused but the target from before was changed"
  elif [[ -e $target ]]; then
    fail "refused but a target was created"
  fi
done <"$work/corpus/manifest.tsv"

(cd "$work/corpus" && sha256sum --quiet -c "$work/sources.sha256") || {
  echo "FAIL: sources were modified"
  failures=$((failures + 1))
}

echo "hostile replay: $count files, $failures failures"
((failures == 0))
