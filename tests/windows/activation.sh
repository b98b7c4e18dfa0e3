#!/usr/bin/env bash
# Activating the disabled main window under other window managers, under Wine: once the task bar
# has brought the main window up (a _NET_ACTIVE_WINDOW request, which the managers grant by
# raising it over the gift-sources window), a click on the main window brings the gift-sources
# window back to the front, active. kwin_x11 is left out: it ignores the raise Wine asks for.
# Usage: activation.sh WINDOWS_BUILD_DIR DESKTOP (openbox, xfwm4)
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/../e2e/desktops.sh"
source "$(dirname "$0")/wine.sh"
BUILD=$(realpath "$1")
wine_prefix "$BUILD/prefix"
# Whether window $1 lies above window $2 in the manager's stacking order.
above() {
  xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' |
    awk -v a="$(printf 0x%x "$1")" -v b="$(printf 0x%x "$2")" '$0 == a {ia = NR} $0 == b {ib = NR}
      END { exit !(ia > ib) }'
}
desktop=$2
start_desktop "$desktop"
start_wine_program "$BUILD/lanshaji-gifts.exe"
open_gifts
xdotool windowactivate "$W" 2>/dev/null
sleep 0.5
click_at "$W" 100 100
check "$desktop: a click on the main window brings the gift-sources window above it" \
  until_ok above "$G" "$W"
check "$desktop: active" until_ok is_active "$G"
xdotool key Escape
until_ok win_gone "$GIFT_TITLE"
until_ok is_active "$W"
xdotool key Escape
exit_code_of "$PID"
check "$desktop: Esc, Esc ends the program with 0" [ "$EXIT_CODE" = 0 ]
wine_settle
finish
