#!/usr/bin/env bash
# The native Wayland client at a fractional scale: under kwin_wayland nested in an Xvfb with its
# output at 1.5, the program draws at the compositor's preferred scale (wp-fractional-scale) into
# buffers of the device's pixels shown at the surface's size (wp-viewporter), so its windows are
# sharp: their pixels are the X11 build's at Xft.dpi 144, exactly. A window rule of kwin's own
# puts both windows, without a frame, at the output's corner, so that their places are known.
# A label request is answered over the session bus; a click on what shows of the main window
# below the gift-sources window leaves the gift-sources window in front (kwin grants the
# activation the program asks for); Esc, Esc ends the program with 0.
# Usage: wayland_scale.sh PROGRAM REQUEST_CLIENT
source "$(dirname "$0")/lib.sh"
PROGRAM=$1
REQUEST=$2

# The X11 build's pixels at 1.5, on the Xvfb before kwin starts.
start_x 1400x1024x24
echo 'Xft.dpi: 144' | xrdb -merge
x11_screenshots "$PROGRAM" 3 2
xrdb -remove

export HOME="$E2E_TMP/home" XDG_RUNTIME_DIR="$E2E_TMP/run"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$XDG_CONFIG_HOME" && mkdir -p -m 700 "$XDG_RUNTIME_DIR"
cat >"$XDG_CONFIG_HOME/kwinrulesrc" <<'RULES'
[General]
count=1
rules=lanshaji

[lanshaji]
Description=the program's windows at the corner, without frames
wmclass=cn.lanshaji.Gifts
wmclassmatch=1
noborder=true
noborderrule=2
position=0,0
positionrule=2
RULES
start_session_bus
# The installed binary carries a file capability that a container refuses at exec: a copy runs.
cp "$(command -v kwin_wayland)" "$E2E_TMP/kwin_wayland"
QT_QPA_PLATFORM=xcb "$E2E_TMP/kwin_wayland" --x11-display "$DISPLAY" --width 1280 --height 1024 \
  --scale 1.5 --socket wl-lanshaji --no-lockscreen >"$E2E_TMP/kwin.log" 2>&1 &
E2E_PIDS+=($!)
slow_until() {
  local i
  for i in $(seq 1 200); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
slow_until test -S "$XDG_RUNTIME_DIR/wl-lanshaji" ||
  { echo "not ok - kwin_wayland did not start"; cat "$E2E_TMP/kwin.log"; exit 1; }

# Whether the output's corner shows $1's pixels (the pointer parked away from it).
shows() {
  local w h
  read -r w h <<<"$(identify -format '%w %h' "$1")"
  import -window root -crop "${w}x${h}+0+0" +repage "$E2E_TMP/shown.png"
  [ "$(compare -metric AE "$1" "$E2E_TMP/shown.png" null: 2>&1)" = 0 ]
}

xdotool mousemove 1270 1000
start_wayland_program "$PROGRAM"
check "at 1.5 the main window's pixels are the X11 build's at Xft.dpi 144" \
  slow_until shows "$E2E_TMP/x11-main.png"
xdotool mousemove $((BUTTON_X * 3 / 2)) $((BUTTON_Y * 3 / 2))
sleep 0.2
xdotool click 1
xdotool mousemove 1270 1000
check "the click at 1.5 times the button's place opens the gift-sources window, its pixels the X11 build's" \
  slow_until shows "$E2E_TMP/x11-gift.png"
check "a label request is answered over the session bus" [ "$("$REQUEST" --bus "$PID" 1 140 5 6)" = 0 ]
# The main window's rows below the gift-sources window's.
read -r gh <<<"$(identify -format '%h' "$E2E_TMP/x11-gift.png")"
read -r mw mh <<<"$(identify -format '%w %h' "$E2E_TMP/x11-main.png")"
xdotool mousemove $((mw / 2)) $(((gh + mh) / 2))
sleep 0.2
xdotool click 1
xdotool mousemove 1270 1000
sleep 0.5
check "a click on the main window leaves the gift-sources window in front" \
  slow_until shows "$E2E_TMP/x11-gift.png"
xdotool key Escape
sleep 0.5
xdotool key Escape
exit_code_of "$PID"
check "Esc, Esc ends the program with 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
finish
