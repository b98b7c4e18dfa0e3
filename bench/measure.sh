#!/usr/bin/env bash
# The whole-process measurement: on a private Xvfb, with and without openbox, start the program
# and the baseline in alternation (RUNS times each, 10 by default) and measure from outside:
#   start -> mapped, start -> pixels final (bench/probe polls the window's image until it settles),
#   peak resident memory (VmHWM), click on the button -> gift-sources window mapped and final,
# plus the system calls and CPU time of 5 idle seconds. Prints medians and ranges. With
# SETTINGS="openbox bare weston" it measures under weston with XWayland too; "openbox+bus" is
# openbox with a private session bus and at-spi2-core's accessibility bus, as most desktops run
# them; "openbox+reader" the same with the status a screen reader sets when it runs. With FLTK=1 the FLTK program that draws the same windows
# (bench/baseline_fltk.cpp) runs in the same alternation, and with BARE_C=1 the same windows in C
# (bench/baseline_c.c). With OTHER=path it measures the program
# against another build of itself (before and after a change) instead of the baseline.
# Usage: bench/measure.sh [BUILD_DIR]
set -u
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${RUNS:-10}
source tests/e2e/lib.sh
source tests/e2e/desktops.sh
SETTINGS=${SETTINGS:-openbox bare}
PROBE=$BUILD/probe
OURS=$BUILD/lanshaji-gifts
BASE=${OTHER:-$BUILD/bench/baseline}
FLTK=${FLTK:+$BUILD/bench/baseline_fltk}
BARE_C=${BARE_C:+$BUILD/bench/baseline_c}
if [ -n "${OTHER:-}" ]; then
  BASE_NAME=other BASE_MAIN=$MAIN_TITLE BASE_GIFT=$GIFT_TITLE
else
  BASE_NAME=baseline BASE_MAIN="baseline $MAIN_TITLE" BASE_GIFT="baseline $GIFT_TITLE"
fi
OUT=$E2E_TMP/results
mkdir -p "$OUT"

hwm() { awk '/VmHWM/ {print $2}' "/proc/$1/status"; }
# Proportional set size and private (anonymous) memory in KiB, and the shared objects mapped,
# once the main window is complete.
memory() {
  echo "$(awk '/^Pss:/ {p = $2} /^Anonymous:/ {a = $2} END {print p, a}' "/proc/$1/smaps_rollup") $(grep -o '/[^ ]*\.so[.0-9]*$' "/proc/$1/maps" | sort -u | wc -l)"
}

one_run() {  # setting, name, program, main title, gift title
  local setting=$1 name=$2 program=$3 title=$4 gift=$5 start click pid
  start=$("$PROBE" start "$title" "$program") || { echo "probe failed for $name" >&2; return; }
  pid=${start##* }
  echo "${start% *}" >>"$OUT/$setting.$name.start"
  hwm "$pid" >>"$OUT/$setting.$name.hwm"
  memory "$pid" >>"$OUT/$setting.$name.memory"
  click=$("$PROBE" click "$title" 512 424 "$gift") && echo "$click" >>"$OUT/$setting.$name.click"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  sleep 0.2
}

idle() {  # name, program, title
  local pid calls ticks
  "$2" >/dev/null 2>&1 &
  pid=$!
  win_wait "$3" >/dev/null
  sleep 1
  ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  timeout -s INT 5 strace -f -p "$pid" -o "$OUT/$1.strace" 2>/dev/null
  calls=$(grep -cv -e '<detached \.\.\.>' -e '^[0-9]* *+++' "$OUT/$1.strace")
  echo "$1: $calls system calls and $(( $(awk '{print $14 + $15}' "/proc/$pid/stat") - ticks )) CPU ticks in 5 idle seconds"
  kill "$pid"
  wait "$pid" 2>/dev/null
}

# median and range of column $2 of file $1
stats() { sort -n -k"$2" "$1" | awk -v c="$2" '{v[NR]=$c} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2; printf "%7.1f (%.1f-%.1f)", m, v[1], v[NR]}'; }

for setting in $SETTINGS; do
  unset PROBE_INPUT_DISPLAY
  unset DBUS_SESSION_BUS_ADDRESS
  if [ "$setting" = bare ]; then
    start_desktop none
  elif [ "$setting" = openbox+bus ] || [ "$setting" = openbox+reader ]; then
    start_desktop openbox
    start_accessibility_bus
    [ "$setting" = openbox+reader ] && say_screen_reader_runs
  else
    start_desktop "$setting"
  fi
  [ "$setting" = weston ] && export PROBE_INPUT_DISPLAY=$INPUT_DISPLAY
  for i in $(seq 1 "$RUNS"); do
    one_run "$setting" ours "$OURS" "$MAIN_TITLE" "$GIFT_TITLE"
    one_run "$setting" "$BASE_NAME" "$BASE" "$BASE_MAIN" "$BASE_GIFT"
    [ -n "$FLTK" ] && one_run "$setting" fltk "$FLTK" "fltk $MAIN_TITLE" "fltk $GIFT_TITLE"
    [ -n "$BARE_C" ] && one_run "$setting" c "$BARE_C" "baseline-c $MAIN_TITLE" "baseline-c $GIFT_TITLE"
  done
  if [ "$setting" = openbox ]; then
    idle ours "$OURS" "$MAIN_TITLE"
    idle "$BASE_NAME" "$BASE" "$BASE_MAIN"
    [ -n "$FLTK" ] && idle fltk "$FLTK" "fltk $MAIN_TITLE"
    [ -n "$BARE_C" ] && idle c "$BARE_C" "baseline-c $MAIN_TITLE"
  fi
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  E2E_PIDS=()
done

echo
echo "medians (ranges) of $RUNS runs each, milliseconds; memory in KiB once the main window is"
echo "complete (peak RSS, proportional set size, private anonymous) and shared objects mapped"
printf "%-9s %-9s %-22s %-22s %-22s %-22s %-22s %-22s %-22s %-5s\n" setting program "start->mapped" \
  "start->final" "peak RSS" "PSS" "private" "click->mapped" "click->final" "libs"
for setting in $SETTINGS; do
  for name in ours "$BASE_NAME" ${FLTK:+fltk} ${BARE_C:+c}; do
    f=$OUT/$setting.$name
    printf "%-9s %-9s %-22s %-22s %-22s %-22s %-22s %-22s %-22s %-5s\n" "$setting" "$name" \
      "$(stats "$f.start" 1)" "$(stats "$f.start" 2)" "$(stats "$f.hwm" 1)" "$(stats "$f.memory" 1)" \
      "$(stats "$f.memory" 2)" "$(stats "$f.click" 1)" "$(stats "$f.click" 2)" \
      "$(sort -n "$f.memory" | awk 'NR == 1 {print $3}')"
  done
done
