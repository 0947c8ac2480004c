#!/bin/sh
# README stays a page for people who use Pelmorin: at most 200 lines; every link in it and in
# docs/*.md reaches a file of the repository or a heading (GitHub's anchors); and the section
# "## Build the command line from source" holds the one sh block scripts/fresh-debian.sh runs.
set -u
root=${PELMORIN_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
root=$(cd "$root" && pwd -P) || exit 1
readme=$root/README.md
heading='## Build the command line from source'
max_lines=200
problems=0

problem() {
  printf 'test-readme: %s\n' "$*" >&2
  problems=$((problems + 1))
}

# Git says which files a link may not point at (build output), when the tree is a work tree;
# a copy without .git, as the fresh-system check has, is judged by the files alone.
use_git=0
if command -v git >/dev/null 2>&1 && [ -e "$root/.git" ]; then
  use_git=1
fi

# The anchors GitHub gives FILE's headings, one a line: the text lower-cased, punctuation
# dropped (bytes over 127 kept: letters of other scripts), spaces made hyphens, a repeated
# one suffixed -1, -2... Headings inside fenced blocks (shell comments) are none.
anchors() {
  LC_ALL=C awk '
    /^ ? ? ?```/ { if (fence == "") fence = "`"; else if (fence == "`") fence = ""; next }
    /^ ? ? ?~~~/ { if (fence == "") fence = "~"; else if (fence == "~") fence = ""; next }
    fence != "" { next }
    /^ ? ? ?#+([ \t]|$)/ {
      t = $0
      sub(/^ *#+[ \t]*/, "", t)
      sub(/[ \t]+#+[ \t]*$/, "", t)
      # A link in a heading counts as its text.
      while (match(t, /\[[^]]*\]\([^)]*\)/)) {
        link = substr(t, RSTART, RLENGTH)
        sub(/\]\(.*/, "", link)
        t = substr(t, 1, RSTART - 1) substr(link, 2) substr(t, RSTART + RLENGTH)
      }
      t = tolower(t)
      gsub(/[^a-z0-9_ \200-\377-]/, "", t)
      gsub(/ /, "-", t)
      n = seen[t]++
      print (n ? t "-" n : t)
    }' "$1"
}

# FILE's links outside code, one a line: LINE<tab>TARGET (inline links and images, and
# reference definitions).
links() {
  LC_ALL=C awk '
    /^ ? ? ?```/ { if (fence == "") fence = "`"; else if (fence == "`") fence = ""; next }
    /^ ? ? ?~~~/ { if (fence == "") fence = "~"; else if (fence == "~") fence = ""; next }
    fence != "" { next }
    {
      line = $0
      gsub(/`[^`]*`/, "", line)
      if (match(line, /^ ? ? ?\[[^]]+\]:[ \t]*[^ \t]+/)) {
        target = substr(line, RSTART, RLENGTH)
        sub(/^[^]]*\]:[ \t]*/, "", target)
        print NR "\t" target
        next
      }
      while (match(line, /\]\([^)]*\)/)) {
        target = substr(line, RSTART + 2, RLENGTH - 3)
        line = substr(line, RSTART + RLENGTH)
        sub(/^[ \t]+/, "", target)
        sub(/[ \t]+".*$/, "", target)
        sub(/^</, "", target)
        sub(/>$/, "", target)
        print NR "\t" target
      }
    }' "$1"
}

check_links() { # FILE
  file=$1
  name=${file#"$root"/}
  dir=$(dirname "$file")
  links "$file" >"$work/links" || { problem "$name: could not be read"; return; }
  while IFS="$(printf '\t')" read -r line target; do
    case $target in
      http://* | https://* | mailto:*) continue ;;
      '') problem "$name:$line: a link without a target"; continue ;;
    esac
    path=${target%%#*}
    anchor=
    case $target in *'#'*) anchor=${target#*#} ;; esac
    if [ -z "$path" ]; then
      resolved=$file
    else
      case $path in
        /*) resolved=$root$path ;;
        *) resolved=$dir/$path ;;
      esac
      resolved=$(realpath -m -- "$resolved")
      case $resolved in
        "$root" | "$root"/*) ;;
        *) problem "$name:$line: link '$target' leaves the repository"; continue ;;
      esac
      if [ ! -e "$resolved" ]; then
        problem "$name:$line: link '$target': no file ${resolved#"$root"/}"
        continue
      fi
      if [ "$use_git" = 1 ] && git -C "$root" check-ignore -q -- "${resolved#"$root"/}" 2>/dev/null; then
        problem "$name:$line: link '$target' points at a file git ignores (not in a clone)"
        continue
      fi
    fi
    if [ -n "$anchor" ]; then
      case $resolved in
        *.md)
          if ! anchors "$resolved" | grep -qxF -- "$anchor"; then
            problem "$name:$line: link '$target': no heading with anchor #$anchor in ${resolved#"$root"/}"
          fi
          ;;
      esac
    fi
  done <"$work/links"
}

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

if [ ! -f "$readme" ]; then
  problem "no README.md in $root"
  exit 1
fi

lines=$(awk 'END { print NR }' "$readme")
if [ "$lines" -gt "$max_lines" ]; then
  problem "README.md has $lines lines, more than $max_lines: material for people who work on Pelmorin belongs in docs/"
fi

check_links "$readme"
for doc in "$root"/docs/*.md; do
  [ -f "$doc" ] && check_links "$doc"
done

# The section fresh-debian.sh --cli-readme runs: the heading once, then up to the next # or ##
# heading exactly one closed sh block.
counts=$(awk -v heading="$heading" '
  /^```/ {
    if (!fence) {
      fence = 1; lang = substr($0, 4); sub(/[ \t]+$/, "", lang)
      if (section && lang == "sh") blocks++
    } else fence = 0
    next
  }
  fence { next }
  $0 == heading { headings++; section = 1; next }
  /^##? / { section = 0 }
  END { print headings + 0, blocks + 0, fence + 0 }' "$readme")
read -r headings blocks open <<EOF
$counts
EOF
[ "$headings" = 1 ] || problem "README.md has the heading '$heading' $headings times, not once"
[ "$blocks" = 1 ] || problem "README.md's section '$heading' holds $blocks \`\`\`sh blocks, not exactly one"
[ "$open" = 0 ] || problem "README.md: a fenced code block is not closed"

if [ "$problems" -gt 0 ]; then
  printf 'test-readme: FAILED (%s problems)\n' "$problems" >&2
  exit 1
fi
echo "test-readme: README.md ($lines lines) and docs/*.md: every link resolves; the command-line section holds one sh block"
