#!/usr/bin/env bash
# The window manager quits while the program runs: the program notices, so the gift-sources
# window the button then opens takes the keyboard itself (nobody else gives it to it), and Esc
# closes it.
# Usage: wm_quits.sh PROGRAM
source "$(dirname "$0")/lib.sh"
PROGRAM=$1

start_x
start_wm
wm=${E2E_PIDS[-1]}
"$PROGRAM" 2>"$E2E_TMP/stderr" &
pid=$!
E2E_PIDS+=($pid)
w=$(win_wait "$MAIN_TITLE") || { echo "not ok - no main window"; finish; }
until_ok is_active "$w"
kill "$wm"
wait "$wm" 2>/dev/null
# Its check window is gone; the root's property may still name it.
until_ok bash -c "! xwininfo -id $(xprop -root _NET_SUPPORTING_WM_CHECK | awk '{print $NF}') >/dev/null 2>&1"
xdotool mousemove --window "$w" 512 424 click 1
g=$(win_wait "$GIFT_TITLE") || { echo "not ok - the button opened no gift-sources window"; finish; }
check "the gift-sources window has the keyboard" until_ok bash -c "[ \"\$(xdotool getwindowfocus)\" = $((g)) ]"
xdotool key Escape
check "Esc closes it" until_ok win_gone "$GIFT_TITLE"
kill "$pid"
finish
