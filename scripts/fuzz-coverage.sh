#!/usr/bin/env bash
# What the fuzz targets' inputs reach: builds build/fuzz-coverage with clang's source-based
# coverage (tests/fuzz/coverage.cmake), replays through each target (or those named) the inputs
# the repository keeps for it (make-seeds' seeds, tests/fuzz/corpus/<target>, the regressions)
# and reports with llvm-cov.
#
#   scripts/fuzz-coverage.sh [TARGET...]          (targets: detect load convert web raw args)
#
# Writes build/fuzz-coverage/report.txt (each source file's regions, functions and lines
# covered), functions.txt (each function of the files that take outside input, with how often
# it ran) and html/index.html. Needs llvm-profdata and llvm-cov (Debian's llvm package).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tree=$root/build/fuzz-coverage
all=(detect load convert web raw args)

targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")
for t in "${targets[@]}"; do
  [[ " ${all[*]} " == *" $t "* ]] || { echo "fuzz-coverage.sh: unknown target '$t' (targets: ${all[*]})" >&2; exit 2; }
done
for tool in llvm-profdata llvm-cov; do
  command -v "$tool" >/dev/null || { echo "fuzz-coverage.sh: $tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

[[ $root/tests/fuzz/coverage.cmake -nt $tree/CMakeCache.txt ]] && rm -f "$tree/CMakeCache.txt"
nice cmake -S "$root" -B "$tree" -G Ninja -C "$root/tests/fuzz/coverage.cmake" >/dev/null
nice cmake --build "$tree" -j "$(nproc)" --target make-seeds "${all[@]/#/fuzz-}"
LLVM_PROFILE_FILE=$tree/make-seeds.profraw "$tree/bin/make-seeds" "$tree/seeds" >/dev/null

rm -rf "$tree/profiles"
mkdir -p "$tree/profiles"
binaries=()
for t in "${targets[@]}"; do
  inputs=("$tree/seeds/$t")
  for kept in "$root/tests/fuzz/corpus/$t" "$root/tests/fuzz/regressions/$t"; do
    [[ -d $kept ]] && inputs+=("$kept")
  done
  echo "fuzz-coverage.sh: replaying $t: $(find "${inputs[@]}" -type f | wc -l) inputs"
  LLVM_PROFILE_FILE=$tree/profiles/$t.profraw "$tree/bin/fuzz-$t" "${inputs[@]}" >/dev/null 2>"$tree/profiles/$t.log" ||
    { tail -n 20 "$tree/profiles/$t.log" >&2; exit 1; }
  binaries+=(-object "$tree/bin/fuzz-$t")
done
llvm-profdata merge -sparse "$tree"/profiles/*.profraw -o "$tree/fuzz.profdata"

# Our own code only: the engine, the command line, the page's job and the imaging kit, not the tests.
sources=()
for folder in cli convert framework imaging web; do
  # web/Main.cpp is the browser's side, built only with emscripten.
  while IFS= read -r file; do sources+=("$file"); done < <(find "$root/$folder" -name '*.cpp' ! -path '*/web/Main.cpp' | sort)
done
# The files where outside bytes and words come in.
entries=()
for file in cli/CommandLine.cpp cli/Batch.cpp convert/emit/DepFile.cpp convert/Pipeline.cpp convert/pixels/RawWords.cpp \
  convert/load/Load.cpp convert/panel/Orientation.cpp convert/pixels/Format.cpp convert/load/TestCard.cpp convert/emit/CArray.cpp \
  convert/emit/Preview.cpp convert/emit/LayoutComment.cpp web/Job.cpp; do
  entries+=("$root/$file")
done

cov=(-instr-profile="$tree/fuzz.profdata" "${binaries[@]:1}")
# Each target has its own LLVMFuzzerTestOneInput, which llvm-cov reports as mismatched data.
quiet() { "$@" 2> >(grep -v -e 'functions have mismatched data' -e $'^\e\\[0m$' >&2); }
string='std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >'
quiet llvm-cov report -use-color=false "${cov[@]}" "${sources[@]}" | sed "s|$root/||" >"$tree/report.txt"
quiet llvm-cov report -use-color=false -show-functions -Xdemangler=c++filt "${cov[@]}" "${entries[@]}" |
  sed -e "s|$root/||" -e "s|$string|std::string|g" >"$tree/functions.txt"
quiet llvm-cov show -format=html -output-dir="$tree/html" "${cov[@]}" "${sources[@]}" >/dev/null
echo "fuzz-coverage.sh: $tree/report.txt, functions.txt and html/index.html"
grep -E '^TOTAL' "$tree/report.txt"
