#!/usr/bin/env bash
# Checks that Windows executables import only the system's own DLLs, so each runs with no DLL
# beside it. Prints every other import; exits 1 when there is one.
#
# Usage: scripts/check-windows-imports.sh PROGRAM.exe...
set -euo pipefail

system='^(kernel32|user32|gdi32|comdlg32|comctl32|shell32|shlwapi|advapi32|ole32|oleaut32|uxtheme|version|msvcrt|ucrtbase|ws2_32|winmm|imm32|rpcrt4|bcrypt|crypt32|secur32|psapi|dbghelp|ntdll|api-ms-win-.*)\.dll$'
bad=0
for exe in "$@"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $3}') ||
    { echo "$(basename "$exe"): not readable as a Windows program"; bad=1; continue; }
  while read -r dll; do
    [[ -z $dll || ${dll,,} =~ $system ]] && continue
    echo "$(basename "$exe") needs $dll"
    bad=1
  done <<<"$dlls"
done
exit "$bad"
