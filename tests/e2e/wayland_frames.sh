#!/usr/bin/env bash
# Frames of the program's own: under weston's desktop shell, which draws no frames (it offers no
# xdg-decoration) and places windows where it likes, each window has a frame drawn by the
# program (libdecor) above its client area, and the client area shows the X11 build's pixels
# exactly; a click on the button opens the gift-sources window, framed as well; Esc, Esc ends the
# program with 0.
# Usage: wayland_frames.sh PROGRAM
source "$(dirname "$0")/lib.sh"
PROGRAM=$1
FIND="$(dirname "$0")/find_picture.py"
OUTPUT_W=1280
OUTPUT_H=1024
BACKGROUND='#204060'

start_x "$((OUTPUT_W + 120))x${OUTPUT_H}x24"
x11_screenshots "$PROGRAM"

export XDG_RUNTIME_DIR="$E2E_TMP/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
printf '[core]\nidle-time=0\n[shell]\nbackground-color=0xff204060\npanel-position=none\n' \
  >"$E2E_TMP/weston.ini"
weston --config="$E2E_TMP/weston.ini" --backend=x11-backend.so --width=$OUTPUT_W \
  --height=$OUTPUT_H --use-pixman --socket=wl-lanshaji >"$E2E_TMP/weston.log" 2>&1 &
E2E_PIDS+=($!)
until_ok test -S "$XDG_RUNTIME_DIR/wl-lanshaji" ||
  { echo "not ok - weston did not start"; cat "$E2E_TMP/weston.log"; exit 1; }
# Sets AT to where weston shows $1's pixels ("X Y"), weston's pointer parked first on the output's
# last pixel, where only its tip shows (weston places windows where it likes: anywhere else the
# pointer could lie over one; it stays drawn where it was when the pointer leaves).
found() {
  pointer_to $((OUTPUT_W - 1)) $((OUTPUT_H - 1))
  import -window root "$E2E_TMP/shot.png"
  AT=$(python3 "$FIND" "$E2E_TMP/shot.png" "$1")
}
slow_until() {
  local i
  for i in $(seq 1 50); do "$@" >/dev/null 2>&1 && return 0; sleep 0.2; done
  return 1
}
# Whether $1's pixels show with a frame above them: none of the ten rows above, across the
# width, is the desktop's background (libdecor may draw it a moment after the client area).
framed() {
  local w x y
  found "$1" || return 1
  w=$(identify -format '%w' "$1")
  read -r x y <<<"$AT"
  [ "$y" -ge 10 ] &&
    convert "$E2E_TMP/shot.png" -crop "${w}x10+$x+$((y - 10))" +repage "$E2E_TMP/strip.png" &&
    [ "$(convert "$E2E_TMP/strip.png" -fill black +opaque "$BACKGROUND" -fill white \
      -opaque "$BACKGROUND" -format '%[fx:mean]' info:)" = 0 ]
}

start_wayland_program "$PROGRAM"
check "the main window's client area shows the X11 build's pixels" \
  slow_until found "$E2E_TMP/x11-main.png"
check "a frame of the program's own above it" slow_until framed "$E2E_TMP/x11-main.png"
read -r x y <<<"${AT:-0 0}"
pointer_to $((x + BUTTON_X)) $((y + BUTTON_Y))
# weston's X11 backend gives the pointer to the surface under it once it has read the motion.
sleep 0.3
xdotool click 1
check "a click on the button opens the gift-sources window, its pixels the X11 build's" \
  slow_until found "$E2E_TMP/x11-gift.png"
check "the gift-sources window framed too" slow_until framed "$E2E_TMP/x11-gift.png"
# Keys reach weston while the pointer is in its window; they go to the active window.
pointer_to $((OUTPUT_W - 5)) $((OUTPUT_H - 5))
xdotool key Escape
check "Esc closes it" slow_until found "$E2E_TMP/x11-main.png"
pointer_to $((OUTPUT_W - 5)) $((OUTPUT_H - 5))
xdotool key Escape
exit_code_of "$PID"
check "Esc ends the program with 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
finish
