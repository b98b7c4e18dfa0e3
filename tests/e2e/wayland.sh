#!/usr/bin/env bash
# The program as a native Wayland client (LANSHAJI_BACKEND=wayland, no DISPLAY), under weston
# nested in an Xvfb with its kiosk shell, which centres each window on the output (and a window
# with a parent above it), so the windows' places are known. Input is real: xdotool moves the
# Xvfb's pointer into weston's window. The windows show the X11 build's pixels exactly, a click
# on the button opens the gift-sources window, Esc closes it and then ends the program with 0;
# when the compositor goes away the program says so and ends with 1. With SCALE 2 weston's output
# has a scale of 2 and no fractional scales: the program draws at the output's whole scale into
# buffers of that scale, and its pixels are the X11 build's at Xft.dpi 192. Label requests come
# over the session bus: from the request tool and from GLib's gdbus, malformed ones refused. A
# screen reader finds and follows the windows, as it does the X client's.
# Usage: wayland.sh PROGRAM REQUEST_CLIENT [SCALE]
source "$(dirname "$0")/lib.sh"
PROGRAM=$1
REQUEST=$2
SCALE=${3:-1}
# The output in device pixels, as it shows in weston's window on the Xvfb.
OUTPUT_W=$((1280 * SCALE))
OUTPUT_H=$((1024 * SCALE))

# The X11 build's pixels of both windows, on the Xvfb before weston starts.
start_x "$((OUTPUT_W + 120))x${OUTPUT_H}x24"
[ "$SCALE" = 1 ] || echo "Xft.dpi: $((96 * SCALE))" | xrdb -merge
x11_screenshots "$PROGRAM" "$SCALE"
[ "$SCALE" = 1 ] || xrdb -remove

export XDG_RUNTIME_DIR="$E2E_TMP/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
printf '[core]\nidle-time=0\n[shell]\nbackground-color=0xff204060\n' >"$E2E_TMP/weston.ini"
start_weston() {
  weston --config="$E2E_TMP/weston.ini" --backend=x11-backend.so --shell=kiosk-shell.so \
    --width=$((OUTPUT_W / SCALE)) --height=$((OUTPUT_H / SCALE)) --scale="$SCALE" --use-pixman \
    --socket=wl-lanshaji \
    >"$E2E_TMP/weston.log" 2>&1 &
  WESTON=$!
  E2E_PIDS+=($WESTON)
  until_ok test -S "$XDG_RUNTIME_DIR/wl-lanshaji" ||
    { echo "not ok - weston did not start"; cat "$E2E_TMP/weston.log"; exit 1; }
}
# The pointer in a corner of the output, so that it is in no screenshot of a window; then $1
# centred in the output, as weston shows it, into $2.
centred_window() {
  local w h
  pointer_to 5 5
  read -r w h <<<"$(identify -format '%w %h' "$1")"
  # weston centres in its own (logical) pixels: 287 of them above a window 449 high.
  import -window root \
    -crop "${w}x${h}+$(((OUTPUT_W - w) / SCALE / 2 * SCALE))+$(((OUTPUT_H - h) / SCALE / 2 * SCALE))" \
    +repage "$2"
}
same_pixels() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
# Whether what weston shows in the middle of its output is now $1's pixels.
shows() {
  centred_window "$1" "$E2E_TMP/shown.png"
  same_pixels "$1" "$E2E_TMP/shown.png"
}
slow_until() {
  local i
  for i in $(seq 1 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

start_weston
# The session bus, with at-spi2-core's accessibility bus as desktops run it.
start_accessibility_bus
start_wayland_program "$PROGRAM"
check "the main window shows the X11 build's pixels" slow_until shows "$E2E_TMP/x11-main.png"
check "a request to 标签4 over the session bus is answered with 0" \
  [ "$("$REQUEST" --bus "$PID" 1 140 5 6)" = 0 ]
check "GLib's client gets the same answer" [ "$(gdbus call --session \
  --dest "cn.lanshaji.Gifts.Instance$PID" --object-path /cn/lanshaji/Gifts/window/1 \
  --method cn.lanshaji.Gifts.Window.Request 140 5 6)" = "(0,)" ]
check "the window is found by walking the bus's tree" bash -c "gdbus introspect --session \
  --dest cn.lanshaji.Gifts.Instance$PID --object-path / --recurse | grep -q 'interface cn.lanshaji.Gifts.Window'"
printf '%s\n' org.freedesktop.DBus.Error.InvalidArgs org.freedesktop.DBus.Error.InvalidArgs \
  org.freedesktop.DBus.Error.InvalidArgs org.freedesktop.DBus.Error.UnknownMethod \
  org.freedesktop.DBus.Error.UnknownObject org.freedesktop.DBus.Error.UnknownObject \
  org.freedesktop.DBus.Error.UnknownObject >"$E2E_TMP/refusals.expected"
"$REQUEST" --bus-malformed "$PID" 1 >"$E2E_TMP/refusals" || true
check "malformed requests are each refused with their error" \
  diff "$E2E_TMP/refusals.expected" "$E2E_TMP/refusals"
read -r mw mh <<<"$(identify -format '%w %h' "$E2E_TMP/x11-main.png")"
pointer_to $(((OUTPUT_W - mw) / SCALE / 2 * SCALE + BUTTON_X * SCALE)) \
  $(((OUTPUT_H - mh) / SCALE / 2 * SCALE + BUTTON_Y * SCALE))
xdotool click 1
check "a click on the button opens the gift-sources window, as on X11" \
  slow_until shows "$E2E_TMP/x11-gift.png"
xdotool key Escape
check "Esc closes it: the main window again" slow_until shows "$E2E_TMP/x11-main.png"
xdotool key Escape
exit_code_of "$PID"
check "Esc ends the program with 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]

if [ "$SCALE" = 1 ]; then
  # Chosen by the session, with X11's DISPLAY there too: Wayland, and X11 where no compositor
  # answers.
  WAYLAND_DISPLAY=wl-lanshaji "$PROGRAM" 2>"$E2E_TMP/stderr" &
  PID=$!
  E2E_PIDS+=($PID)
  check "in a Wayland session it is a Wayland client" slow_until shows "$E2E_TMP/x11-main.png"
  check "and not an X client" bash -c "! xdotool search --name '^$MAIN_TITLE\$'"
  kill "$PID"
  WAYLAND_DISPLAY=wl-nowhere "$PROGRAM" 2>"$E2E_TMP/stderr" &
  PID=$!
  E2E_PIDS+=($PID)
  check "where no compositor answers, an X client" win_wait "$MAIN_TITLE"
  kill "$PID"
  wait "$PID" 2>/dev/null
  until_ok win_gone "$MAIN_TITLE"
  # The program without its Wayland module beside it: an X client, in the same session.
  mkdir "$E2E_TMP/alone"
  cp "$PROGRAM" "$E2E_TMP/alone/"
  WAYLAND_DISPLAY=wl-lanshaji "$E2E_TMP/alone/$(basename "$PROGRAM")" 2>"$E2E_TMP/stderr" &
  PID=$!
  E2E_PIDS+=($PID)
  check "without its Wayland module, an X client in a Wayland session" win_wait "$MAIN_TITLE"
  kill "$PID"

  # A screen reader's view of the native client, as of the X client (accessible.sh).
  start_wayland_program "$PROGRAM"
  slow_until shows "$E2E_TMP/x11-main.png"
  say_screen_reader_runs
  /usr/bin/python3 "$(dirname "$0")/accessible_check.py" >"$E2E_TMP/accessible.log"
  check "a screen reader finds and follows the native client's windows" [ $? = 0 ] ||
    cat "$E2E_TMP/accessible.log"
  xdotool key Escape
  exit_code_of "$PID"
  check "and it ends with exit code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
fi

start_wayland_program "$PROGRAM"
slow_until shows "$E2E_TMP/x11-main.png"
kill "$WESTON"
exit_code_of "$PID"
check "the compositor gone: exit code 1 (got $EXIT_CODE)" [ "$EXIT_CODE" = 1 ]
check "the compositor gone: it says so" \
  grep -q "the connection to the Wayland compositor was lost" "$E2E_TMP/stderr"
finish
