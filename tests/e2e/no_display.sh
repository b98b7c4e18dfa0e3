#!/usr/bin/env bash
# Without a display the program can use it says why on standard error and ends with exit code -1
# (255): no DISPLAY, no server at DISPLAY, a palette display it cannot draw on, and too little
# address space (ulimit -v) to run in.
# Usage: no_display.sh PROGRAM
source "$(dirname "$0")/lib.sh"
PROGRAM=$1

# Runs the program with the given environment; sets CODE and leaves its standard error in the
# file "stderr".
run_with() {
  env "$@" "$PROGRAM" 2>"$E2E_TMP/stderr"
  CODE=$?
}

run_with -u DISPLAY
check "no DISPLAY: exit code 255 (got $CODE)" [ "$CODE" = 255 ]
check "no DISPLAY: it says DISPLAY is not set" grep -q "DISPLAY is not set" "$E2E_TMP/stderr"

run_with DISPLAY=:65000
check "no server: exit code 255 (got $CODE)" [ "$CODE" = 255 ]
check "no server: it names the display it could not open" grep -q 'cannot open the display ":65000"' "$E2E_TMP/stderr"

start_x 1280x1024x8
run_with DISPLAY="$DISPLAY"
check "8-bit palette display: exit code 255 (got $CODE)" [ "$CODE" = 255 ]
check "8-bit palette display: it names the visual it cannot draw on" grep -q "PseudoColor at depth 8" "$E2E_TMP/stderr"
# The sanitizers reserve terabytes of address space: a limit means nothing under them.
if [ -z "${SANITIZED:-}" ]; then
  start_x
  (ulimit -v 200000 && exec timeout -k 1 10 "$PROGRAM" 2>"$E2E_TMP/stderr")
  CODE=$?
  check "200 MB of address space: exit code 255, no crash (got $CODE)" [ "$CODE" = 255 ]
  check "200 MB of address space: it names the limit and what it needs" \
    grep -q "address-space limit (ulimit -v) is 195 MiB; this program needs" "$E2E_TMP/stderr"
  (ulimit -v $((400 * 1024)) && exec "$PROGRAM" 2>"$E2E_TMP/stderr") &
  E2E_PIDS+=($!)
  check "at the address space it needs, the program runs" win_wait 蓝砂纪礼包大全
fi
finish
