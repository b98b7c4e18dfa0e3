#!/usr/bin/env bash
# The user's journey under one desktop: start, look, open the gift-sources window, try the
# disabled main window (click, activation, close), Esc, Space, Esc, Esc. Each check is tagged
# with a column of the desktop matrix (scripts/desktop-matrix.sh).
# Usage: desktop.sh NAME PROGRAM
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktops.sh"
NAME=$1
PROGRAM=$2

start_desktop "$NAME"
# What a desktop cannot give, and why: the matrix shows the reason instead of a check.
limitation() {
  case "$NAME:$1" in
    none:taskbar) echo "n/a: no task bar without a window manager" ;;
    none:close) echo "n/a: without a window manager nothing asks a window to close" ;;
    weston:centred | weston:reopen | weston:unmax)
      echo "weston places X windows itself: it ignores the position of a transient window and of a mapped one" ;;
    twm:centred | twm:reopen)
      echo "twm frames a window a title's height below where it is asked to and ignores later moves (placed, not interactively: USPosition)" ;;
    awesome:unmax)
      echo "awesome moves a maximised window to its work area's corner whatever its size hints say and keeps the state when asked to remove it (wmctrl's request too); the size stays" ;;
    none:fixed | none:unmax) echo "n/a: no window manager to maximise" ;;
    *:fixed | *:unmax) supports _NET_WM_STATE_MAXIMIZED_VERT || echo "n/a: $NAME offers no maximise" ;;
    *:taskbar) supports _NET_CLIENT_LIST || echo "n/a: $NAME keeps no client list for a task bar" ;;
    *:close) supports _NET_CLOSE_WINDOW || echo "n/a: $NAME takes no close request from other programs" ;;
  esac
}
# check, or the limitation that leaves it out.
check_on() {
  local tag=$1 reason; shift
  if reason=$(limitation "$tag") && [ -n "$reason" ]; then echo "-- $tag: $reason"; return; fi
  check "$tag: $1" "${@:2}"
}

"$PROGRAM" 2>"$E2E_TMP/stderr" &
PID=$!
E2E_PIDS+=($PID)
W=$(win_wait "$MAIN_TITLE") || { echo "not ok - title: the main window never appeared"; exit 1; }
check_on title "the main window is found by its title" true

supports() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q "$1"; }
# The window that has the keyboard: the manager's active window, or the X focus without one.
has_focus() {
  if [ "$HAS_WM" = 1 ] && supports _NET_ACTIVE_WINDOW && [ "$NAME" != weston ]; then
    is_active "$1"
  else
    [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$(($1))" ]
  fi
}
# Window a is stacked above window b (the server's stacking order of their frames).
above() {
  local fa fb
  fa=$(printf '0x%x' "$(frame_of "$1")"); fb=$(printf '0x%x' "$(frame_of "$2")")
  xwininfo -root -children | grep -oE '^ +0x[0-9a-f]+' | tr -d ' ' |
    awk -v a="$fa" -v b="$fb" '$1 == a {sa = NR} $1 == b {sb = NR} END {exit !(sa && sb && sa < sb)}'
}
client_size_is() { [ "$(geometry "$1" | cut -d' ' -f3-)" = "$2" ]; }
centred() {
  if [ "$HAS_WM" = 1 ]; then
    frame_centred "$1"
  else
    # No frame: the client is where a classic frame (3 px, a 19-px caption) centred on the
    # screen would hold it.
    local x y w h dx dy
    read -r x y w h <<<"$(geometry "$1")"
    dx=$(((x - 3) * 2 + w + 6 - 1280)) dy=$(((y - 22) * 2 + h + 25 - 1024))
    [ "$dx" -ge -2 ] && [ "$dx" -le 2 ] && [ "$dy" -ge -2 ] && [ "$dy" -le 2 ]
  fi
}

check_on active "the main window has the keyboard" until_ok has_focus "$W"
check_on client "the client area is 580 x 449" client_size_is "$W" "580 449"
check_on centred "the main window is centred" until_ok centred "$W"
check_on icon "the icon holds 32 x 32 and 16 x 16" bash -c "xprop -id $W _NET_WM_ICON | grep -q 'Icon (32 x 32)' && xprop -id $W _NET_WM_ICON | grep -q 'Icon (16 x 16)'"

if [ -z "$(limitation fixed)" ]; then
  # Window managers that offer maximise whatever the size hints say (fluxbox, awesome).
  DISPLAY=$DISPLAY wmctrl -ir "$W" -b add,maximized_vert,maximized_horz
  sleep 0.5
  check_on fixed "a maximise request leaves the size" until_ok client_size_is "$W" "580 449"
  check_on unmax "a maximise request leaves the window where it was" until_ok centred "$W"
  until_ok has_focus "$W"
else
  check_on fixed "" false
  check_on unmax "" false
fi

user_click "$W" 512 424
G=$(win_wait "$GIFT_TITLE") || { echo "not ok - modal: the gift-sources window never appeared"; G=0; }
check_on modal "the gift-sources window opens with the keyboard" until_ok has_focus "$G"
check_on centred "the gift-sources window is centred" until_ok centred "$G"
if [ "$HAS_WM" = 1 ] && [ -z "$(limitation taskbar)" ]; then
  check_on taskbar "one task-bar entry, the main window's" until_ok bash -c "[ \"\$(source $(dirname "$0")/lib.sh; $(declare -f task_bar); task_bar)\" = $((W)) ]"
else
  check_on taskbar "" false
fi

user_click "$W" 512 424
sleep 0.3
check_on deaf "a click on the main window opens nothing more" [ "$(gift_count)" = 1 ]
check_on redirect "after the click the gift-sources window has the keyboard" until_ok has_focus "$G"
check_on redirect "and is above the main window" until_ok above "$G" "$W"
if [ "$HAS_WM" = 1 ] && supports _NET_ACTIVE_WINDOW && [ "$NAME" != weston ]; then
  wmctrl -ia "$W"
  sleep 0.3
  check_on redirect "activating the main window gives the keyboard to the gift-sources window" until_ok has_focus "$G"
  check_on redirect "and keeps it above" until_ok above "$G" "$W"
fi
if [ "$HAS_WM" = 1 ] && [ -z "$(limitation close)" ]; then
  wmctrl -ic "$W"
  sleep 0.3
  check_on close "the manager's close of the disabled main window is refused" bash -c "kill -0 $PID && [ $(gift_count) = 1 ]"
else
  check_on close "" false
fi

until_ok has_focus "$G"
user_key Escape
check_on esc "Escape closes the gift-sources window" until_ok win_gone "$GIFT_TITLE"
check_on back "the main window has the keyboard again" until_ok has_focus "$W"
user_key space
G=$(win_wait "$GIFT_TITLE") || G=0
check_on space "Space on 单击我获取礼包 opens the gift-sources window again" [ "$G" != 0 ]
check_on reopen "centred again" until_ok centred "$G"
until_ok has_focus "$G"
user_key Escape
until_ok win_gone "$GIFT_TITLE"
until_ok has_focus "$W"
user_key Escape
exit_code_of "$PID"
check_on exit "Escape on the main window ends the program with exit code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
finish
