#!/usr/bin/env bash
# A screen reader's view: on a private session bus with at-spi2-core's accessibility bus, the
# program publishes nothing while the desktop's status says nobody listens, and everything once a
# screen reader says it runs; then a pyatspi script finds the application, its windows, labels
# and button, clicks the button through its action and follows the dialog until Esc closes it
# (accessible_check.py). A program that cannot ask the session bus publishes at once; NO_AT_BRIDGE=1
# keeps it from publishing; with no bus named on the display (a Wayland session) the session bus
# leads to it.
# Usage: accessible.sh PROGRAM
source "$(dirname "$0")/lib.sh"
PROGRAM=$1
start_x
start_wm
check "the accessibility bus is named on the root window" start_accessibility_bus
bridge_loaded() { grep -q libatk-bridge "/proc/$1/maps"; }

start_program "$PROGRAM"
sleep 1  # the status is answered within milliseconds: the bridge would be there by now
check "nobody listening: the accessibility bridge is not loaded" bash -c "! grep -q libatk-bridge /proc/$PID/maps"
say_screen_reader_runs
check "a screen reader says it runs: the bridge is loaded" until_ok bridge_loaded "$PID"
# Debian's own Python, where python3-pyatspi lives.
/usr/bin/python3 "$(dirname "$0")/accessible_check.py"
check "a screen reader finds and follows what the user sees" [ $? = 0 ]
until_ok is_active "$W"
xdotool key Escape
exit_code_of "$PID"
check "the program ends with exit code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
check "nothing on standard error" [ ! -s "$E2E_TMP/stderr" ]

DBUS_SESSION_BUS_ADDRESS= start_program "$PROGRAM"
check "no session bus to ask: the bridge is loaded all the same" until_ok bridge_loaded "$PID"
xdotool key Escape
exit_code_of "$PID"
check "and the program ends with exit code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]

NO_AT_BRIDGE=1 start_program "$PROGRAM"
sleep 1
check "NO_AT_BRIDGE=1: no bridge, though a screen reader runs" bash -c "! grep -q libatk-bridge /proc/$PID/maps"
xdotool key Escape
exit_code_of "$PID"

# As in a Wayland session, where the launcher names no bus on the X root window: the session bus
# tells the bridge (and the screen reader) where it is.
xprop -root -remove AT_SPI_BUS
start_program "$PROGRAM"
/usr/bin/python3 "$(dirname "$0")/accessible_check.py" >"$E2E_TMP/wayland-session.log"
check "no bus named on the display: a screen reader still finds and follows the windows" [ $? = 0 ]
until_ok is_active "$W"
xdotool key Escape
exit_code_of "$PID"
check "and the program ends with exit code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
finish
