#!/usr/bin/env bash
# The engine's shape: no circle between the files of the engine and its front ends (a file and its
# header count as one, and none uses, directly or not, a file that uses it), and the dialog's
# route included only by the dialog (its room, app/) and the tests that check it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/testlib.sh"
cd "$root"

failed=0
fail() { echo "test-layout: $*" >&2; failed=1; }

# Every include of a project file, as "FROM TO" with both named without their extension.
edges=$(
  for file in $(find convert cli web app -name '*.cpp' -o -name '*.h' | sort); do
    from=${file%.*}
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" | while read -r included; do
      for candidate in "$included" "$(dirname "$file")/$included"; do
        if [[ -f $candidate ]]; then
          to=${candidate%.*}
          [[ $to != "$from" ]] && echo "$from $to"
          break
        fi
      done
    done
  done | sort -u
)
[[ -n $edges ]] || fail "no includes found: is this the work tree?"

if ! loop=$(tsort <<<"$edges" 2>&1 >/dev/null) || [[ -n $loop ]]; then
  fail "a circle between files:"
  echo "$loop" >&2
fi

while read -r from to; do
  if [[ $to == convert/dialog/* && $from != convert/dialog/* && $from != app/* ]]; then
    fail "$from includes the dialog's route ($to)"
  fi
done <<<"$edges"

((failed == 0)) && echo "test-layout: $(wc -l <<<"$edges") includes between files, no circle; the dialog's route only in its room and app/"
exit "$failed"
