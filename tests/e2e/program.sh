# The program's facts for the end-to-end tests: its windows' titles, where its button is, and
# how it is started and driven. Sourced through lib.sh, after x_session.sh.

# The program's two windows, by title.
MAIN_TITLE=蓝砂纪礼包大全
GIFT_TITLE=部分礼包仅供参考
# The button 单击我获取礼包, in the main window's client area at 100 %.
BUTTON_X=512
BUTTON_Y=424

# How many gift-sources windows are showing.
gift_count() { xdotool search --onlyvisible --name "^$GIFT_TITLE\$" 2>/dev/null | wc -l; }

# The program at rest once the gift-sources window has been open (its buffers made): sets IDLE to
# its resident memory, in KiB, and starts the peak afresh from there.
settle_and_reset_peak() {
  open_gifts >/dev/null
  xdotool key Escape
  until_ok win_gone "$GIFT_TITLE"
  until_ok is_active "$W"
  IDLE=$(rss)
  reset_peak
}
# Whether the peak ($1) stayed within 16 MiB of IDLE.
peak_within_16_mib() { [ -n "$1" ] && [ $(($1 - IDLE)) -lt 16384 ]; }

# Clicks 单击我获取礼包 in the main window $W and waits until the gift-sources window is active;
# G is then that window.
open_gifts() {
  click_at "$W" "$BUTTON_X" "$BUTTON_Y" && G=$(win_wait "$GIFT_TITLE") && until_ok is_active "$G"
}

# Starts the program (standard error to $E2E_TMP/stderr), sets PID, and W to its main window once
# that is up (and active, when a window manager runs).
start_program() {
  "$1" 2>"$E2E_TMP/stderr" &
  PID=$!
  E2E_PIDS+=($PID)
  W=$(win_wait "$MAIN_TITLE") || { echo "not ok - the main window never appeared"; exit 1; }
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then until_ok is_active "$W"; fi
}

# Starts the program ($1) as a native Wayland client of the compositor at the socket wl-lanshaji
# (no DISPLAY), standard error to $E2E_TMP/stderr, and sets PID.
start_wayland_program() {
  env -u DISPLAY WAYLAND_DISPLAY=wl-lanshaji LANSHAJI_BACKEND=wayland "$1" 2>"$E2E_TMP/stderr" &
  PID=$!
  E2E_PIDS+=($PID)
}

# Clicks the main window's button through tools/probe ($1, XTEST) and waits for the gift-sources
# window: sets CLICK_MS (click to mapped, as the probe saw it; empty if it never came) and G.
# served_in_time says whether it came within ten seconds: not starved (times belong to bench/).
probe_click_gifts() {
  read -r CLICK_MS _ <<<"$("$1" click "$MAIN_TITLE" "$BUTTON_X" "$BUTTON_Y" "$GIFT_TITLE")"
  G=$(win_wait "$GIFT_TITLE") || G=0
}
served_in_time() { [ "$G" != 0 ] && awk -v t="${CLICK_MS:-99999}" 'BEGIN { exit !(t < 10000) }'; }

# The X11 build ($1) shows both windows, saved as $E2E_TMP/x11-main.png and x11-gift.png (its
# button clicked at $2/$3 times its place, for a scaled screen), and ends with 0.
x11_screenshots() {
  local num=${2:-1} den=${3:-1}
  start_program "$1"
  import -window "$W" "$E2E_TMP/x11-main.png"
  click_at "$W" $((BUTTON_X * num / den)) $((BUTTON_Y * num / den))
  G=$(win_wait "$GIFT_TITLE")
  import -window "$G" "$E2E_TMP/x11-gift.png"
  xdotool key Escape
  until_ok win_gone "$GIFT_TITLE"
  xdotool key Escape
  exit_code_of "$PID"
  [ "$EXIT_CODE" = 0 ] || { echo "not ok - the X11 build did not end with 0 ($EXIT_CODE)"; exit 1; }
}
