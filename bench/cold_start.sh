#!/usr/bin/env bash
# Cold start: the page cache dropped before every start (needs root), the program, the bare
# baseline and (where it was built) the FLTK one in alternation, start -> final pixels of the main window as tools/probe sees it, on a
# private Xvfb with openbox. Prints medians and ranges.
# With BUS=1 a session bus and at-spi2-core's accessibility bus run too, as on most desktops.
# Usage: bench/cold_start.sh [BUILD_DIR]   (RUNS=6 by default)
set -u
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${RUNS:-6}
source tests/e2e/lib.sh
[ -w /proc/sys/vm/drop_caches ] || { echo "dropping the page cache needs root"; exit 1; }
start_x
start_wm
[ -n "${BUS:-}" ] && { start_accessibility_bus || exit 1; }
cold() {  # program, title: start -> final in ms, from a cold page cache
  local out
  sync
  echo 3 >/proc/sys/vm/drop_caches
  out=$("$BUILD/probe" start "$2" "$1") || return
  kill "${out##* }" 2>/dev/null
  wait "${out##* }" 2>/dev/null
  echo "$out" | awk '{print $2}'
  sleep 0.3
}
for i in $(seq 1 "$RUNS"); do
  cold "$BUILD/lanshaji-gifts" "$MAIN_TITLE" >>"$E2E_TMP/ours"
  cold "$BUILD/bench/baseline" "baseline $MAIN_TITLE" >>"$E2E_TMP/baseline"
  [ -x "$BUILD/bench/baseline_fltk" ] &&
    cold "$BUILD/bench/baseline_fltk" "fltk $MAIN_TITLE" >>"$E2E_TMP/fltk"
done
for name in ours baseline fltk; do
  [ -s "$E2E_TMP/$name" ] || continue
  sort -n "$E2E_TMP/$name" | awk -v n="$name" '{v[NR] = $1} END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%-9s cold start -> final: %7.1f ms (%.1f-%.1f), %d runs\n", n, m, v[1], v[NR], NR }'
done
finish >/dev/null
