#!/usr/bin/env bash
# The journey natively under a desktop compositor nested in the Xvfb, which places windows where
# it likes and draws no frames (it offers no xdg-decoration): weston's desktop shell, or GNOME's
# mutter. Each window has a frame drawn by the program (libdecor) above its client area, and
# the client area shows the X11 build's pixels exactly; a click on the button opens the
# gift-sources window, framed as well; a click on the main window then leaves the gift-sources
# window showing; a label request is answered over the session bus; Esc, Esc ends the program
# with 0.
# Usage: wayland_desktop.sh weston|mutter PROGRAM REQUEST_CLIENT
source "$(dirname "$0")/lib.sh"
COMPOSITOR=$1
PROGRAM=$2
REQUEST=$3
FIND="$(dirname "$0")/find_picture.py"
OUTPUT_W=1280
OUTPUT_H=1024

start_x "$((OUTPUT_W + 120))x${OUTPUT_H}x24"
x11_screenshots "$PROGRAM"

export XDG_RUNTIME_DIR="$E2E_TMP/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
start_session_bus
case $COMPOSITOR in
  weston)
    printf '[core]\nidle-time=0\n[shell]\nbackground-color=0xff204060\npanel-position=none\n' \
      >"$E2E_TMP/weston.ini"
    weston --config="$E2E_TMP/weston.ini" --backend=x11-backend.so --width=$OUTPUT_W \
      --height=$OUTPUT_H --use-pixman --socket=wl-lanshaji >"$E2E_TMP/compositor.log" 2>&1 &
    ;;
  mutter)
    MUTTER_DEBUG_DUMMY_MODE_SPECS=${OUTPUT_W}x${OUTPUT_H} mutter --wayland --nested --no-x11 \
      --sm-disable --wayland-display=wl-lanshaji >"$E2E_TMP/compositor.log" 2>&1 &
    ;;
esac
E2E_PIDS+=($!)
until_ok test -S "$XDG_RUNTIME_DIR/wl-lanshaji" ||
  { echo "not ok - $COMPOSITOR did not start"; cat "$E2E_TMP/compositor.log"; exit 1; }
# Sets AT to where the compositor shows $1's pixels ("X Y"), its pointer parked first on the
# output's last pixel, where only its tip shows (windows go where the compositor likes: anywhere
# else the pointer could lie over one; weston's stays drawn where it was when the pointer leaves).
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
# Whether $1's pixels show with a frame above them: no pixel of the ten rows above, across the
# width, is the empty desktop's (libdecor may draw the frame a moment after the client area).
framed() {
  local w x y
  found "$1" || return 1
  w=$(identify -format '%w' "$1")
  read -r x y <<<"$AT"
  [ "$y" -ge 10 ] || return 1
  convert "$E2E_TMP/shot.png" -crop "${w}x10+$x+$((y - 10))" +repage "$E2E_TMP/strip.png"
  convert "$E2E_TMP/desktop.png" -crop "${w}x10+$x+$((y - 10))" +repage "$E2E_TMP/empty.png"
  [ "$(compare -metric AE "$E2E_TMP/strip.png" "$E2E_TMP/empty.png" null: 2>&1)" = $((w * 10)) ]
}

# The empty desktop, once the compositor has drawn it.
sleep 1
pointer_to $((OUTPUT_W - 1)) $((OUTPUT_H - 1))
sleep 0.3
import -window root "$E2E_TMP/desktop.png"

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
read -r gx gy <<<"${AT:-0 0}"
echo "# $COMPOSITOR placed the main window's client area at $x,$y and the gift-sources one's at $gx,$gy"
check "a label request is answered over the session bus" [ "$("$REQUEST" --bus "$PID" 1 140 5 6)" = 0 ]
# A click on the main window, beside the gift-sources window: the main window takes no input, and
# the program asks for the gift-sources window to be activated. mutter does (xdg-activation);
# weston 10 has no such protocol and raises the main window, but the gift-sources window stays
# open, and a click on what shows of it brings it back.
read -r mw mh <<<"$(identify -format '%w %h' "$E2E_TMP/x11-main.png")"
read -r gw gh <<<"$(identify -format '%w %h' "$E2E_TMP/x11-gift.png")"
if [ "$x" -lt "$gx" ]; then pointer_to $((x + 5)) $((y + 40)); else pointer_to $((x + mw - 5)) $((y + 40)); fi
sleep 0.3
xdotool click 1
sleep 0.5
if [ "$COMPOSITOR" = mutter ]; then
  check "a click on the main window leaves the gift-sources window in front" \
    slow_until found "$E2E_TMP/x11-gift.png"
else
  # Its top rows: the button below shows no focus while the window is inactive.
  convert "$E2E_TMP/x11-main.png" -crop "${mw}x300+0+0" +repage "$E2E_TMP/main-top.png"
  check "a click on the main window raises it (no activation protocol)" \
    slow_until found "$E2E_TMP/main-top.png"
  check "the gift-sources window stays open" bash -c "gdbus introspect --session \
    --dest cn.lanshaji.Gifts.Instance$PID --object-path /cn/lanshaji/Gifts/window | grep -q 'node 2'"
  if [ $((gy + gh)) -gt $((y + mh + 10)) ]; then pointer_to $((gx + 20)) $((gy + gh - 5))
  else pointer_to $((gx + gw - 5)) $((gy + 20)); fi
  sleep 0.3
  xdotool click 1
  check "a click on what shows of it brings it back" slow_until found "$E2E_TMP/x11-gift.png"
fi
# Keys reach the compositor while the pointer is in its window; they go to the active window.
pointer_to $((OUTPUT_W - 5)) $((OUTPUT_H - 5))
xdotool key Escape
check "Esc closes it" slow_until found "$E2E_TMP/x11-main.png"
pointer_to $((OUTPUT_W - 5)) $((OUTPUT_H - 5))
xdotool key Escape
exit_code_of "$PID"
check "Esc ends the program with 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
finish
