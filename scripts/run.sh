#!/usr/bin/env bash
# Builds the program and runs it. With a display it simply starts. Without one it shows the
# program working on a private virtual display (Xvfb with openbox): it starts the program, opens
# the gift-sources window, saves screenshots of both windows to out/, closes them with Esc and
# reports the exit code. HIDPI=1 shows it on a 2560 x 1600 screen at 192 dpi (Xft.dpi in the
# resources, as HiDPI desktops set it): the screenshots are then out/*-hidpi.png; HIDPI=144 (or
# 120, 168) at that density, a fractional scale: out/*-144dpi.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
# Without the tests on a fresh tree; a build directory that has them keeps them.
testing=-DBUILD_TESTING=OFF
[ -f build/CMakeCache.txt ] && testing=
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $testing >/dev/null
cmake --build build -j "$(nproc)" --target lanshaji-gifts
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec build/lanshaji-gifts
fi

source tests/e2e/lib.sh
set +e
mkdir -p out
dpi=96 suffix=
if [ -n "${HIDPI:-}" ]; then
  dpi=192 suffix=-hidpi
  [ "$HIDPI" != 1 ] && dpi=$HIDPI suffix=-${HIDPI}dpi
  start_x 2560x1600x24
  echo "Xft.dpi: $dpi" | xrdb -merge
else
  start_x
fi
start_wm
echo "Private display $DISPLAY with openbox; starting build/lanshaji-gifts"
build/lanshaji-gifts &
PID=$!
E2E_PIDS+=($PID)
W=$(win_wait 蓝砂纪礼包大全) || { echo "the main window did not appear"; exit 1; }
until_ok is_active "$W"
sleep 0.2
import -window "$(frame_of "$W")" "out/main-window$suffix.png"
echo "Main window up; clicking 单击我获取礼包"
xdotool mousemove --window "$W" $((512 * dpi / 96)) $((424 * dpi / 96)) click 1
G=$(win_wait 部分礼包仅供参考) || { echo "the gift-sources window did not appear"; exit 1; }
until_ok is_active "$G"
sleep 0.2
import -window "$(frame_of "$G")" "out/gift-sources-window$suffix.png"
import -window root "out/screen$suffix.png"
echo "Gift-sources window up; closing it with Esc, then the main window"
xdotool key Escape
until_ok win_gone 部分礼包仅供参考
until_ok is_active "$W"
xdotool key Escape
exit_code_of "$PID"
code=$EXIT_CODE
echo "Screenshots: $(pwd)/out/main-window$suffix.png, $(pwd)/out/gift-sources-window$suffix.png, $(pwd)/out/screen$suffix.png"
echo "The program exited with code $code"
[ "$code" = 0 ]
