#!/usr/bin/env bash
# The Windows platform's tests that need a display, run under Wine on one with openbox, as the
# program runs: a window holds its first frame when Show returns. The headless run
# (headless.sh) has none, and skips them; here a skip fails the check.
# Usage: first_paint.sh WINDOWS_BUILD_DIR
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/wine.sh"
BUILD=$(realpath "$1")
start_x
start_wm
wine_prefix "$BUILD/prefix" 96 classic

out=$(cd "$BUILD/tests" && wine platform_tests.exe --gtest_filter='Win32FirstPaintTest.*' 2>&1)
echo "$out" | grep -E '^\[ *(OK|FAILED|SKIPPED) *\]|Failure|Expected|Which is' | sed 's/^/# /'
check "a window shown holds its first frame when Show returns, painted and nothing left to paint" \
  bash -c 'grep -q "^\[  PASSED  \] 1 test" <<<"$1" && ! grep -q "SKIPPED" <<<"$1"' _ "$out"
wineserver -w
finish
