#!/usr/bin/env bash
# Without a display the program can use it says why on standard error and ends with exit code -1
# (255): no DISPLAY, no server at DISPLAY, and a palette display it cannot draw on.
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
finish
