# The X session of an end-to-end test: a private X server, a window manager, waiting for and
# looking at windows, processes and their memory, and checks. Nothing here knows the program;
# program.sh holds its facts. Sourced through lib.sh.
set -u
E2E_PIDS=()
FAILURES=0

e2e_cleanup() {
  # CONT too: a test may have stopped a process, which would not end until continued.
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null && kill -CONT "$pid" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "${E2E_TMP:-}" ] && rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

E2E_TMP=$(mktemp -d /tmp/lanshaji-e2e-XXXXXX)

# Starts Xvfb on a free display and exports DISPLAY. Usage: start_x [SIZE [SERVER-ARGUMENT...]]
start_x() {
  local size=${1:-1280x1024x24}
  shift $(($# > 0))
  exec 9>"$E2E_TMP/displayfd"
  Xvfb -displayfd 9 -screen 0 "$size" -nolisten tcp -noreset "$@" >"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  exec 9>&-
  local n=0
  until [ -s "$E2E_TMP/displayfd" ]; do sleep 0.05; n=$((n + 1)); [ $n -gt 200 ] && { echo "Xvfb did not start"; exit 1; }; done
  export DISPLAY=":$(head -n1 "$E2E_TMP/displayfd")"
  until xdpyinfo >/dev/null 2>&1; do sleep 0.05; done
}

# Starts openbox and waits until it is ready.
start_wm() {
  openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
  E2E_PIDS+=($!)
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
        xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q 'window id'; do sleep 0.05; done
}

# A private session bus, DBUS_SESSION_BUS_ADDRESS naming it.
start_session_bus() {
  local address pid
  read -r address pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -sd ' ')
  E2E_PIDS+=("$pid")
  export DBUS_SESSION_BUS_ADDRESS=$address
}

# A private session bus with at-spi2-core's accessibility bus, as most desktops run them; the
# status kept in memory, so that nothing set here reaches the machine's own settings. Fails if
# the accessibility bus is not named on the root window.
start_accessibility_bus() {
  start_session_bus
  GSETTINGS_BACKEND=memory /usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_TMP/at-spi.log" 2>&1 &
  E2E_PIDS+=($!)
  until_ok bash -c "xprop -root AT_SPI_BUS | grep -q unix"
}

# As a screen reader says it runs (waiting for the answer: a Set sent without waiting was seen
# not to take effect).
say_screen_reader_runs() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:ScreenReaderEnabled \
    variant:boolean:true >/dev/null
}

# Polls a command every 20 ms for up to 5 seconds.
until_ok() {
  local i
  for i in $(seq 1 250); do "$@" >/dev/null 2>&1 && return 0; sleep 0.02; done
  return 1
}

# The id of the visible window with exactly this title (waits for it).
win_wait() {
  local id i
  for i in $(seq 1 250); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.02
  done
  return 1
}

win_gone() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# The window manager's frame of a window: its ancestor that is a child of the root (kwin puts a
# wrapper between the two); the window itself when nobody framed it.
frame_of() {
  # xwininfo's output is read whole before it is searched: a grep that stops at the first match
  # would leave xwininfo writing into a closed pipe, which fails the test under pipefail.
  local w=$1 info i
  for i in 1 2 3 4 5 6; do
    info=$(xwininfo -tree -id "$w" 2>/dev/null) || break
    grep -q 'Parent window id: .*(the root window)' <<<"$info" && break
    w=$(awk '/Parent window id/ {print $4}' <<<"$info")
    # Never ask xwininfo about window 0: it would wait for the user to pick a window.
    [ -n "$w" ] && [ "$w" != 0x0 ] || break
  done
  echo "$w"
}

active_window() { xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*' | head -n1; }

is_active() { [ "$(printf '%d' "$(active_window)")" = "$(printf '%d' "$1")" ]; }

# Absolute position and size of a window: "x y w h".
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# The visible frame of window W: the client grown by the _NET_FRAME_EXTENTS the window manager
# reports (its own frame window may hold invisible borders and shadows), else the frame window.
visible_frame() {
  local x y w h l r t b
  read -r l r t b <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '= .*' | tr -d '=,')"
  if [ -n "$b" ]; then
    read -r x y w h <<<"$(geometry "$1")"
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
  else
    geometry "$(frame_of "$1")"
  fi
}

# The frame of window W is centred, to a pixel, on the monitor "x y w h" (the whole screen of
# 1280 x 1024 by default).
frame_centred() {
  local fx fy fw fh mx=${2:-0} my=${3:-0} mw=${4:-1280} mh=${5:-1024}
  read -r fx fy fw fh <<<"$(visible_frame "$1")"
  local dx=$(((fx - mx) * 2 + fw - mw)) dy=$(((fy - my) * 2 + fh - mh))
  [ "$dx" -ge -2 ] && [ "$dx" -le 2 ] && [ "$dy" -ge -2 ] && [ "$dy" -le 2 ]
}

# A pixel of a window's client area as RRGGBB.
pixel() {
  import -window "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- 2>/dev/null | awk 'NR==2 {print substr($3,2,6)}'
}

# Clicks at a client position of a window once the pointer is really there: a window manager's
# animation (openbox restoring a minimised window) can move the frame under a first warp.
click_at() {
  local w=$1 x=$2 y=$3 i X Y ax ay
  for i in $(seq 1 100); do
    xdotool mousemove --window "$w" "$x" "$y"
    read -r ax ay _ <<<"$(geometry "$w")"
    eval "$(xdotool getmouselocation --shell)"
    if [ "$X" = $((ax + x)) ] && [ "$Y" = $((ay + y)) ]; then xdotool click 1; return 0; fi
    sleep 0.02
  done
  return 1
}

# The managed windows that have a task-bar entry (no SKIP_TASKBAR state), as decimal ids.
task_bar() {
  for c in $(xprop -root _NET_CLIENT_LIST | tr -d ',' | grep -o '0x[0-9a-f]*'); do
    xprop -id "$c" _NET_WM_STATE | grep -q SKIP_TASKBAR || echo "$((c))"
  done
}

# The resident memory of a process (default $PID), in KiB.
rss() { awk '/VmRSS/ {print $2}' "/proc/${1:-$PID}/status"; }
# The highest resident memory since the last reset_peak, in KiB: what a flood cost at its worst,
# not what is left after it.
peak_rss() { awk '/VmHWM/ {print $2}' "/proc/${1:-$PID}/status"; }
reset_peak() { echo 5 >"/proc/${1:-$PID}/clear_refs"; }

# Two processes that keep both cores busy, as other work on a player's machine does, until the
# test ends.
keep_cores_busy() {
  local i
  for i in 1 2; do
    awk 'BEGIN { while (1) n++ }' &
    E2E_PIDS+=($!)
  done
}
# The pointer into a compositor's window on the Xvfb from outside it, to (x, y) of its output
# (OUTPUT_W wide): weston's X11 backend takes the position only on entering. With no window
# manager on the Xvfb the keyboard follows the pointer: keys reach the compositor while the
# pointer is in its window.
pointer_to() {
  xdotool mousemove $((OUTPUT_W + 60)) 5
  sleep 0.1
  xdotool mousemove "$1" "$2"
  sleep 0.1
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

check() {
  local what=$1; shift
  if "$@"; then echo "ok - $what"; else echo "not ok - $what"; FAILURES=$((FAILURES + 1)); fi
}

# Waits up to 10 seconds for a child process of this shell and sets EXIT_CODE to its exit code
# (or "running"). Not in a subshell: only the shell that started a process can wait for it.
exit_code_of() {
  local pid=$1 i
  EXIT_CODE=running
  for i in $(seq 1 200); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      EXIT_CODE=$?
      return
    fi
    sleep 0.05
  done
}

finish() {
  if [ "$FAILURES" -eq 0 ]; then echo "all checks passed"; exit 0; fi
  # What the program said is often the whole story of a failure seen only once, in CI.
  if [ -s "$E2E_TMP/stderr" ]; then
    echo "# the program's standard error:"
    head -c 4000 "$E2E_TMP/stderr" | sed 's/^/# /'
  fi
  echo "$FAILURES check(s) failed"; exit 1
}
