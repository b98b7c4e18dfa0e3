#!/usr/bin/env bash
# The Windows build against a bare Win32 GDI program that draws the same main window
# (bench/baseline_win32.cpp), under Wine on a private Xvfb with openbox, measured from outside
# by tools/probe: start -> window mapped and -> pixels final, click -> gift-sources window
# mapped and final. Runs alternate, RUNS of each (9 by default), with the Wine server kept
# running so that its start is in neither; prints medians and ranges in milliseconds, and the
# ratio ours / bare of each pair of runs (a run whose probe failed leaves its pair out).
# Usage: bench/measure-windows.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR]
#   (after scripts/test.sh, or scripts/build-windows.sh with WINDOWS_TESTS=ON and `cmake --build
#   build-windows --target baseline`)
set -u
cd "$(dirname "$0")/.."
BUILD=${1:-build}
WBUILD=$(realpath "${2:-build-windows}")
RUNS=${RUNS:-9}
source tests/e2e/lib.sh
source tests/windows/wine.sh
PROBE=$BUILD/probe
OUT=$E2E_TMP/results
mkdir -p "$OUT"
wine_prefix "$WBUILD/prefix"
start_x
start_wm
wineserver -p  # persistent: every run finds it running
# A first start warms Wine's own libraries up.
wine "$WBUILD/bench/baseline.exe" &
warm=$!
win_wait "baseline $MAIN_TITLE" >/dev/null && xdotool key Escape
wait "$warm"

one_run() {  # name, program, main title, gift title
  local start click pid
  start=$("$PROBE" start "$3" wine "$2") || {
    echo "probe failed for $1" >&2
    echo "- -" >>"$OUT/$1.start"
    echo "- -" >>"$OUT/$1.click"
    return
  }
  pid=${start##* }
  echo "${start% *}" >>"$OUT/$1.start"
  click=$("$PROBE" click "$3" 512 424 "$4") || click="- -"
  echo "$click" >>"$OUT/$1.click"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  sleep 0.5
}

# median and range of column $2 of file $1, with $3 decimals (1 unless given); "-" lines are left out
stats() { grep -v '^-' "$1" | sort -n -k"$2" | awk -v c="$2" -v d="${3:-1}" '{v[NR]=$c} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2; f = "%7." d "f (%." d "f-%." d "f)"; printf f, m, v[1], v[NR]}'; }

for i in $(seq 1 "$RUNS"); do
  one_run ours "$WBUILD/lanshaji-gifts.exe" "$MAIN_TITLE" "$GIFT_TITLE"
  one_run baseline "$WBUILD/bench/baseline.exe" "baseline $MAIN_TITLE" "baseline $GIFT_TITLE"
done
wineserver -k

echo "medians (ranges) of $RUNS runs each under Wine with openbox, milliseconds"
printf "%-9s %-22s %-22s %-22s %-22s\n" program "start->mapped" "start->final" "click->mapped" "click->final"
for name in ours baseline; do
  f=$OUT/$name
  printf "%-9s %-22s %-22s %-22s %-22s\n" "$name" "$(stats "$f.start" 1)" "$(stats "$f.start" 2)" \
    "$(stats "$f.click" 1)" "$(stats "$f.click" 2)"
done
# Column 2 of ours over column 2 of the bare program's, run by run.
ratio() {
  paste -d' ' "$OUT/ours.$1" "$OUT/baseline.$1" | awk '$2 != "-" && $4 != "-" {print $2 / $4}' \
    >"$OUT/ratio.$1"
  stats "$OUT/ratio.$1" 1 2
}
echo "paired ratios, ours / bare Win32 run by run: start->final $(ratio start), click->final $(ratio click)"
