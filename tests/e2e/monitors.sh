#!/usr/bin/env bash
# Two monitors on one wide screen: both windows open centred on the primary monitor, whether it
# is at the origin (a laptop with an external monitor to its right) or not.
# Usage: monitors.sh PROGRAM
source "$(dirname "$0")/lib.sh"
PROGRAM=$1

# Two monitors, each WxH+X+Y, the primary first.
set_monitors() {
  local mx my mw mh ox oy ow oh
  read -r mw mh mx my <<<"$(tr 'x+' '  ' <<<"$1")"
  read -r ow oh ox oy <<<"$(tr 'x+' '  ' <<<"$2")"
  xrandr --delmonitor PRIMARY >/dev/null 2>&1
  xrandr --delmonitor OTHER >/dev/null 2>&1
  xrandr --setmonitor '*PRIMARY' "$mw/300x$mh/200+$mx+$my" none >/dev/null
  xrandr --setmonitor OTHER "$ow/300x$oh/200+$ox+$oy" none >/dev/null
}

# One layout of two monitors, the primary first; the journey under openbox. With a fourth and
# fifth argument the monitors become those while the main window is open, before the button.
layout() {
  local what=$1 mx my mw mh w g
  set_monitors "$2" "$3"
  read -r mw mh mx my <<<"$(tr 'x+' '  ' <<<"$2")"
  "$PROGRAM" 2>"$E2E_TMP/stderr" &
  local pid=$!
  E2E_PIDS+=($pid)
  w=$(win_wait "$MAIN_TITLE") || { echo "not ok - $what: no main window"; return; }
  check "$what: the main window is centred on the primary monitor" until_ok frame_centred "$w" "$mx" "$my" "$mw" "$mh"
  until_ok is_active "$w"
  if [ $# -ge 5 ]; then
    set_monitors "$4" "$5"
    read -r mw mh mx my <<<"$(tr 'x+' '  ' <<<"$4")"
  fi
  xdotool key space
  g=$(win_wait "$GIFT_TITLE") || { echo "not ok - $what: no gift-sources window"; return; }
  check "$what: the gift-sources window is centred on the primary monitor" until_ok frame_centred "$g" "$mx" "$my" "$mw" "$mh"
  until_ok is_active "$g"
  xdotool key Escape
  until_ok win_gone "$GIFT_TITLE"
  until_ok is_active "$w"
  xdotool key Escape
  exit_code_of "$pid"
}

start_x 3200x1080x24
start_wm
layout "laptop at the origin, external monitor to its right" 1280x800+0+0 1920x1080+1280+0
layout "primary monitor to the right of another" 1920x1080+1280+0 1280x800+0+0
layout "the primary monitor changed while the program runs" 1280x800+0+0 1920x1080+1280+0 \
  1920x1080+1280+0 1280x800+0+0
finish
