#!/usr/bin/env bash
# A fatal error on Windows: the test build whose form names a handler the program does not have
# shows the system's error box (MessageBoxW, titled as the program) saying which, and when it is
# dismissed ends with exit code -1, which reaches the shell as 255.
# Usage: fatal.sh WINDOWS_BUILD_DIR
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/wine.sh"
begin_wine_test "$1"
wine "$BUILD/tests/windows/lanshaji-gifts-fatal.exe" 2>"$E2E_TMP/stderr" &
PID=$!
E2E_PIDS+=($PID)
box=$(win_wait "$MAIN_TITLE") || box=0
check "the error box appears" [ "$box" != 0 ]
check "it names the handler that is missing" grep -q 0x4545 "$E2E_TMP/stderr"
until_ok is_active "$box"
xdotool key Return
exit_code_of "$PID"
check "dismissed, the program ends with -1 (255)" [ "$EXIT_CODE" = 255 ]
finish
