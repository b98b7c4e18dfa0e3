#!/usr/bin/env bash
# Start -> complete main window in a Wayland session, measured from outside: under weston nested
# in a private Xvfb (its kiosk shell, with XWayland), the program as a Wayland client, the same
# program as an X client through XWayland, and a GTK 3 program drawing the same window natively
# (bench/baseline_gtk3.cpp), started in alternation RUNS times each (15 by default). The time is
# from exec until weston's output, as the Xvfb shows it, is final (tools/probe start-region);
# weston repaints at its own pace, so every figure includes up to a frame of it. Prints medians
# and ranges, and the paired ratios of each run against the native client's.
# Usage: bench/measure-wayland.sh [BUILD_DIR]
set -u
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${RUNS:-15}
source tests/e2e/lib.sh
PROBE=$BUILD/probe
OURS=$BUILD/lanshaji-gifts
GTK3=$BUILD/bench/baseline_gtk3
[ -x "$GTK3" ] || { echo "no $GTK3: GTK 3 (libgtk-3-dev) was not there when it was built" >&2; exit 1; }
OUT=$E2E_TMP/results
mkdir -p "$OUT"

start_x 1280x1024x24
export XDG_RUNTIME_DIR="$E2E_TMP/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
start_session_bus
printf '[core]\nidle-time=0\nxwayland=true\n[shell]\nbackground-color=0xff204060\n' >"$E2E_TMP/weston.ini"
weston --config="$E2E_TMP/weston.ini" --backend=x11-backend.so --shell=kiosk-shell.so \
  --width=1280 --height=1024 --use-pixman --socket=wl-lanshaji >"$E2E_TMP/weston.log" 2>&1 &
E2E_PIDS+=($!)
until_ok grep -q "xserver listening on display" "$E2E_TMP/weston.log" ||
  { echo "weston did not start" >&2; cat "$E2E_TMP/weston.log" >&2; exit 1; }
XWAYLAND=$(grep -o "xserver listening on display :[0-9]*" "$E2E_TMP/weston.log" | grep -o ":[0-9]*$")
# XWayland starts with its first client: started here, so that no run pays for it.
DISPLAY=$XWAYLAND xdpyinfo >/dev/null 2>&1
xdotool mousemove 1279 1023  # weston's pointer out of the way

one_run() {  # name, environment and command
  local name=$1 out pid
  shift
  out=$("$PROBE" start-region 0 0 1280 1024 env "$@") || { echo "probe failed for $name" >&2; return; }
  pid=${out##* }
  echo "${out% *}" >>"$OUT/$name"
  kill "$pid" 2>/dev/null
  sleep 0.5  # weston takes the window away
}

for i in $(seq 1 "$RUNS"); do
  one_run native -u DISPLAY WAYLAND_DISPLAY=wl-lanshaji "$OURS"
  one_run xwayland DISPLAY="$XWAYLAND" WAYLAND_DISPLAY= LANSHAJI_BACKEND=x11 "$OURS"
  one_run gtk3 -u DISPLAY WAYLAND_DISPLAY=wl-lanshaji GDK_BACKEND=wayland "$GTK3"
done

# The median and range of the numbers in $1, printed with $2 decimals.
stats() { sort -n "$1" | awk -v d="${2:-1}" '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2; f = "%7." d "f (%." d "f-%." d "f)"; printf f, m, v[1], v[NR]}'; }
ratio() { paste "$1" "$2" | awk '{print $1 / $2}' >"$OUT/ratio"; stats "$OUT/ratio" 2; }
echo "start -> main window complete on weston's output, ms: medians (ranges) of $RUNS runs each"
printf '%-10s %s\n' native "$(stats "$OUT/native")" xwayland "$(stats "$OUT/xwayland")" \
  gtk3 "$(stats "$OUT/gtk3")"
echo "paired ratios, native / other run by run:"
printf '%-10s %s\n' xwayland "$(ratio "$OUT/native" "$OUT/xwayland")" gtk3 "$(ratio "$OUT/native" "$OUT/gtk3")"
