#!/usr/bin/env bash
# A screen reader's view: on a private session bus with at-spi2-core's accessibility bus, a
# pyatspi script finds the application, its windows, labels and button, clicks the button through
# its action and follows the dialog until Esc closes it (accessible_check.py).
# Usage: accessible.sh PROGRAM
source "$(dirname "$0")/lib.sh"
PROGRAM=$1
start_x
start_wm
read -r address pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -sd ' ')
E2E_PIDS+=("$pid")
export DBUS_SESSION_BUS_ADDRESS=$address
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_TMP/at-spi.log" 2>&1 &
E2E_PIDS+=($!)
check "the accessibility bus is named on the root window" until_ok bash -c "xprop -root AT_SPI_BUS | grep -q unix"
start_program "$PROGRAM"
# Debian's own Python, where python3-pyatspi lives.
/usr/bin/python3 "$(dirname "$0")/accessible_check.py"
check "a screen reader finds and follows what the user sees" [ $? = 0 ]
until_ok is_active "$W"
xdotool key Escape
exit_code_of "$PID"
check "the program ends with exit code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
check "nothing on standard error" [ ! -s "$E2E_TMP/stderr" ]
finish
