# Starting each desktop the program is checked on, on the private Xvfb of lib.sh. Sourced after
# lib.sh. After start_desktop NAME:
#   DISPLAY        the display the program runs on (XWayland's under weston)
#   INPUT_DISPLAY  the display that takes xdotool input (weston's own window lives on the Xvfb)
#   HAS_WM         1 when a window manager runs

DESKTOPS_ALL="none openbox xfwm4 mutter kwin_x11 marco metacity icewm fluxbox i3 awesome twm weston"

wm_ready() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Starts a program in the background, its output in the test's directory.
background() {
  local log=$1; shift
  "$@" >"$E2E_TMP/$log.log" 2>&1 &
  E2E_PIDS+=($!)
}

# Waits up to 20 s for a condition (window managers such as kwin take seconds to start).
until_slow() {
  local i
  for i in $(seq 1 400); do "$@" >/dev/null 2>&1 && return 0; sleep 0.05; done
  return 1
}

start_desktop() {
  local name=$1 size=${2:-1280x1024x24}
  HAS_WM=1
  export HOME="$E2E_TMP/home"
  mkdir -p "$HOME"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
  if [ "$name" = weston ]; then start_weston "$size"; return; fi
  start_x "$size"
  INPUT_DISPLAY=$DISPLAY
  case $name in
    none) HAS_WM=0; return 0 ;;
    openbox) background wm openbox --sm-disable ;;
    xfwm4) start_session_bus; background wm xfwm4 --replace --sm-client-disable ;;
    mutter) start_session_bus; background wm mutter --x11 --replace --sm-disable ;;
    kwin_x11) start_session_bus; QT_QPA_PLATFORM=xcb background wm kwin_x11 --replace ;;
    marco) start_session_bus; background wm marco --replace --sm-disable ;;
    metacity) start_session_bus; background wm metacity --replace --sm-disable ;;
    icewm) background wm icewm ;;
    fluxbox)
      mkdir -p "$HOME/.fluxbox"
      echo 'background: none' >"$HOME/.fluxbox/overlay"
      background wm fluxbox ;;
    i3)
      grep -v '^exec' /etc/i3/config >"$E2E_TMP/i3.config"
      background wm i3 -c "$E2E_TMP/i3.config" ;;
    awesome) background wm awesome ;;
    twm)
      # twm announces nothing; it is ready once it has framed a probe window.
      background wm twm
      local probe
      until_slow bash -c 'xwininfo -root -children | grep -q "twm\|TWM\|Icon Manager"' || true
      sleep 1
      return 0 ;;
    *) echo "unknown desktop $name" >&2; exit 2 ;;
  esac
  until_slow wm_ready || { echo "not ok - $name did not start"; cat "$E2E_TMP/wm.log"; exit 1; }
  # Some managers set the check window before they manage windows: let them settle.
  sleep 0.5
}

# weston with its X11 backend inside the Xvfb (which takes the input) and XWayland for the
# program. The Xvfb is wider than weston's output so that the pointer can leave it and enter it
# again: weston's X11 backend takes the absolute pointer position from EnterNotify.
start_weston() {
  local size=${1:-1280x1024x24} w h
  w=${size%%x*}; h=${size#*x}; h=${h%%x*}
  start_x "$((w + 120))x${h}x24"
  INPUT_DISPLAY=$DISPLAY
  export XDG_RUNTIME_DIR="$E2E_TMP/run"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  printf '[core]\nxwayland=true\n[shell]\npanel-position=none\nbackground-color=0xff204060\n' >"$E2E_TMP/weston.ini"
  background wm weston --config="$E2E_TMP/weston.ini" --backend=x11-backend.so --width="$w" \
    --height="$h" --use-pixman --xwayland --socket=wl-lanshaji
  # XWayland's display is the one weston's log names.
  local n
  until_slow bash -c "grep -q 'xserver listening on display' '$E2E_TMP/wm.log'" ||
    { echo "not ok - weston did not start"; cat "$E2E_TMP/wm.log"; exit 1; }
  n=$(grep -o 'xserver listening on display :[0-9]*' "$E2E_TMP/wm.log" | grep -o ':[0-9]*' | head -n1)
  export DISPLAY=$n
  until_slow xdpyinfo || { echo "not ok - XWayland did not start"; exit 1; }
  until_slow wm_ready || true
}

# Input as the user gives it, on the display that takes it.
user_key() { DISPLAY=$INPUT_DISPLAY xdotool key "$@"; }

# A click at a client position of one of our windows.
user_click() {
  local w=$1 x=$2 y=$3 ax ay
  if [ "$DISPLAY" = "$INPUT_DISPLAY" ]; then click_at "$w" "$x" "$y"; return; fi
  read -r ax ay _ <<<"$(geometry "$w")"
  DISPLAY=$INPUT_DISPLAY xdotool mousemove 5000 5 mousemove $((ax + x)) $((ay + y))
  sleep 0.1
  DISPLAY=$INPUT_DISPLAY xdotool click 1
}
