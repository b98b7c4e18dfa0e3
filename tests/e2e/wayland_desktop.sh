#!/usr/bin/env bash
# The journey natively under a desktop compositor nested in the Xvfb, which places windows where
# it likes: weston's desktop shell and GNOME's mutter, which draw no frames (they offer no
# xdg-decoration), and sway, which does. Each window has a frame above its client area (drawn by
# the program through libdecor, or by sway), and the client area shows the X11 build's pixels
# exactly; a click on the button opens the
# gift-sources window, framed as well; a click on the main window then leaves the gift-sources
# window showing; a label request is answered over the session bus; Esc, Esc ends the program
# with 0.
# Usage: wayland_desktop.sh weston|mutter|sway PROGRAM REQUEST_CLIENT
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
  sway)
    # sway refuses to run as root: as nobody, with its runtime directory and the Xvfb open to it.
    # It names its socket itself; the program finds it under the usual name through a link.
    chmod 755 "$E2E_TMP"
    chown nobody:nogroup "$XDG_RUNTIME_DIR"
    xhost +si:localuser:nobody >/dev/null
    printf '%s\n' "output * resolution ${OUTPUT_W}x${OUTPUT_H} position 0 0" \
      'output * background #204060 solid_color' 'xwayland disable' \
      "exec printenv SWAYSOCK >$XDG_RUNTIME_DIR/swaysock" >"$E2E_TMP/sway.conf"
    chmod 644 "$E2E_TMP/sway.conf"
    env -u WAYLAND_DISPLAY WLR_BACKENDS=x11 WLR_RENDERER=pixman WLR_X11_OUTPUTS=1 \
      setpriv --reuid=nobody --regid=nogroup --clear-groups sway -c "$E2E_TMP/sway.conf" \
      >"$E2E_TMP/compositor.log" 2>&1 &
    E2E_PIDS+=($!)
    sway_socket() { ls "$XDG_RUNTIME_DIR" | grep -E '^wayland-[0-9]+$' | head -n1 | grep .; }
    until_ok sway_socket && ln -s "$XDG_RUNTIME_DIR/$(sway_socket)" "$XDG_RUNTIME_DIR/wl-lanshaji"
    ;;
esac
[ "$COMPOSITOR" = sway ] || E2E_PIDS+=($!)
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

# A point ("X Y") 5 pixels inside the client area $1-$4 (x, y, w, h), in the middle of one of
# its sides, that the window of the client area $5-$8 does not cover, with its frame (up to 40
# pixels above the client area, and libdecor's shadow, which takes the pointer, 30 to each other
# side).
uncovered() {
  local px py
  set -- "$1" "$2" "$3" "$4" $(($5 - 30)) $(($6 - 40)) $(($7 + 60)) $(($8 + 70))
  for p in "$(($1 + $3 / 2)) $(($2 + $4 - 5))" "$(($1 + $3 / 2)) $(($2 + 5))" \
    "$(($1 + 5)) $(($2 + $4 / 2))" "$(($1 + $3 - 5)) $(($2 + $4 / 2))"; do
    read -r px py <<<"$p"
    if [ "$px" -lt "$5" ] || [ "$px" -ge $(($5 + $7)) ] || [ "$py" -lt "$6" ] ||
      [ "$py" -ge $(($6 + $8)) ]; then echo "$p"; return 0; fi
  done
  echo "not ok - no side of $1,$2 ${3}x$4 shows beside $5,$6 ${7}x$8" >&2
  return 1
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
# weston 10 has no such protocol and raises the main window, and sway (by default) marks the
# gift-sources window urgent and raises the main window; but the gift-sources window stays open,
# and a click on what shows of it brings it back.
read -r mw mh <<<"$(identify -format '%w %h' "$E2E_TMP/x11-main.png")"
read -r gw gh <<<"$(identify -format '%w %h' "$E2E_TMP/x11-gift.png")"
pointer_to $(uncovered "$x" "$y" "$mw" "$mh" "$gx" "$gy" "$gw" "$gh")
sleep 0.3
xdotool click 1
sleep 0.5
if [ "$COMPOSITOR" = mutter ]; then
  check "a click on the main window leaves the gift-sources window in front" \
    slow_until found "$E2E_TMP/x11-gift.png"
else
  # Its top rows: the button below shows no focus while the window is inactive.
  convert "$E2E_TMP/x11-main.png" -crop "${mw}x300+0+0" +repage "$E2E_TMP/main-top.png"
  check "a click on the main window raises it (no activation, or declined)" \
    slow_until found "$E2E_TMP/main-top.png"
  if [ "$COMPOSITOR" = sway ]; then
    check "sway marks the gift-sources window urgent (what it does with an activation request)" \
      bash -c "swaymsg -s \"\$(cat '$XDG_RUNTIME_DIR/swaysock')\" -t get_tree | grep -q '\"urgent\": true'"
  fi
  check "the gift-sources window stays open" bash -c "gdbus introspect --session \
    --dest cn.lanshaji.Gifts.Instance$PID --object-path /cn/lanshaji/Gifts/window | grep -q 'node 2'"
  pointer_to $(uncovered "$gx" "$gy" "$gw" "$gh" "$x" "$y" "$mw" "$mh")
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
