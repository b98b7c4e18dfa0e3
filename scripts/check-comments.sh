#!/usr/bin/env bash
# Every project file a comment names exists: a comment that points at a file which was renamed
# or removed misleads the next reader. Looks at // and # comments in the sources, the scripts and
# the CMake files, for names ending in .h, .cpp, .sh, .py, .toml or .nsi (a path, or a file
# name found anywhere in the tree). The headers of the systems and libraries the comments speak
# of are listed below; a name with a wildcard (*_unit.cpp) stands for several.
external="windows.h jpeglib.h"
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files --cached --others --exclude-standard)
missing=0
while IFS=: read -r file line name; do
  case " $external " in *" $name "*) continue ;; esac
  case "$name" in
    *'*'*) continue ;;
    */*) grep -qxF "$name" <<<"$files" && continue
         grep -q "/$name\$" <<<"$files" && continue ;;
    *) grep -q "\(^\|/\)$name\$" <<<"$files" && continue ;;
  esac
  echo "check-comments: $file:$line names $name, which is not in the tree"
  missing=$((missing + 1))
done < <(git ls-files '*.cpp' '*.h' '*.sh' '*.py' 'CMakeLists.txt' '*.cmake' | xargs awk '
  {
    c = index($0, "//"); h = index($0, "# ")
    if (!c || (h && h < c)) c = h
    if (!c) next
    text = substr($0, c)
    while (match(text, /[A-Za-z0-9_.\/*-]+\.(h|cpp|sh|py|toml|nsi)([^A-Za-z0-9_]|$)/)) {
      name = substr(text, RSTART, RLENGTH)
      sub(/[^A-Za-z0-9_]$/, "", name)
      print FILENAME ":" FNR ":" name
      text = substr(text, RSTART + RLENGTH)
    }
  }')
[ "$missing" = 0 ] || exit 1
echo "check-comments: every file a comment names is in the tree"
