#!/usr/bin/env bash
# The Windows platform's tests that need a display, run under Wine on one with openbox, as the
# program runs: a window holds its first frame when Show returns, has no input method, and the
# loop's wake-up outlives a window. The headless run (headless.sh) has none, and skips them;
# here a skip fails the check.
# Usage: on_display.sh WINDOWS_BUILD_DIR
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/wine.sh"
BUILD=$(realpath "$1")
start_x
start_wm
wine_prefix "$BUILD/prefix" 96 classic

# Each test in a run of its own, as each opens the platform as the program does, once.
passed() {
  local out
  out=$(cd "$BUILD/tests" && wine platform_tests.exe --gtest_filter="$1" 2>&1)
  echo "$out" | grep -E '^\[ *(OK|FAILED|SKIPPED) *\]|Failure|Expected|Which is' | sed 's/^/# /'
  grep -q "^\[  PASSED  \] 1 test" <<<"$out" && ! grep -q "SKIPPED" <<<"$out"
}
check "a window shown holds its first frame when Show returns, painted and nothing left to paint" \
  passed 'Win32FirstPaintTest.*'
check "a window shown has no input method window" \
  passed 'Win32InputMethodTest.*'
check "a wake-up posted for a sent message outlives the window that got the message" \
  passed 'Win32WakeTest.*'

wineserver -w
finish
