#!/usr/bin/env bash
# What the shipped executables carry. Their icon: the program's group icon is named DEFAULT_ICON
# and is its first, the one Explorer and shortcuts show. Every function an executable imports
# exists on Windows 7 SP1: each import (library and
# function) must be on windows7_imports.txt, the list of those whose documented minimum system is
# Windows 7 or older. A function newer than that is reached at run time (os::Library) with a
# fallback, never imported: one imported directly would keep the program from starting at all
# on an older system. Add to the list only a function checked against its documentation.
# Usage: executable.sh PROGRAM_EXE [OTHER_EXE...]
set -uo pipefail
list="$(dirname "$0")/windows7_imports.txt"
status=0
# windres lists the resources in the executable's order.
first_group=$(x86_64-w64-mingw32-windres -i "$1" -O rc | grep -m1 'RT_GROUP_ICON')
if [ "${first_group%% *}" = '"DEFAULT_ICON"' ]; then
  echo "ok - the first group icon of $(basename "$1") is DEFAULT_ICON"
else
  echo "not ok - the first group icon of $(basename "$1") is ${first_group:-missing}, not DEFAULT_ICON"
  status=1
fi
# The libraries the program itself loads before its first window, every start (imm32, which
# user32 loads anyway, to turn input methods off): the rest (the shell's, sound's,
# accessibility's) are looked up when first needed.
at_start=$(x86_64-w64-mingw32-objdump -p "$1" | awk '/^\tDLL Name: / {print tolower($3)}' | sort |
  tr '\n' ' ')
if [ "$at_start" = "advapi32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll user32.dll " ]; then
  echo "ok - $(basename "$1") links only the system's core libraries"
else
  echo "not ok - $(basename "$1") links $at_start"
  status=1
fi
for exe in "$@"; do
  # objdump's import tables: "DLL Name: x.dll", a heading, then one line per function (address,
  # hint, name) up to a blank line.
  imports=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '
    /^\tDLL Name: / { dll = tolower($3); in_table = 0; next }
    dll && /^\tvma: / { in_table = 1; next }
    in_table && /^[ \t]*$/ { in_table = 0; dll = ""; next }
    in_table && NF >= 3 { print dll, $3 }' | sort -u)
  if [ -z "$imports" ]; then
    echo "not ok - $(basename "$exe"): no import table read"
    status=1
    continue
  fi
  unknown=$(comm -23 <(echo "$imports") <(grep -v '^#' "$list" | sort -u))
  if [ -n "$unknown" ]; then
    echo "not ok - $(basename "$exe") imports what Windows 7 SP1 is not known to have:"
    echo "$unknown" | sed 's/^/  /'
    status=1
  else
    echo "ok - $(basename "$exe"): every import is Windows 7 SP1's ($(echo "$imports" | wc -l))"
  fi
done
exit $status
