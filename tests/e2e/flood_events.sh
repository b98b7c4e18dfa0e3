#!/usr/bin/env bash
# Other clients flood the program with every kind of synthetic event it could be sent, as fast as
# the server takes them and never reading: forged ConfigureNotify, _NET_WM_PING, Expose and
# client messages of a type nobody reads, 20 s each. Meanwhile resident memory stays within a few
# MiB, a click opens the gift-sources window and Esc closes both. The window manager's close is
# honoured during a flood of unknown client messages, every time. Label requests still queued
# when Esc closes their window are forgotten: after many such rounds a request is still answered.
# Times are printed, not judged (bench/ measures them); ten seconds only says "not starved".
# Usage: flood_events.sh PROGRAM EVENT_FLOOD REQUEST_FLOOD REQUEST PROBE
source "$(dirname "$0")/lib.sh"
PROGRAM=$1
FLOOD=$2
REQUEST_FLOOD=$3
REQUEST=$4
PROBE=$5
start_x
start_wm
# What the flood left in the server's queue for the program is read (and dropped) before the key
# or close that came after it: the end is waited for up to 30 s.
exit_after_backlog() {
  local i
  for i in 1 2 3; do
    exit_code_of "$1"
    [ "$EXIT_CODE" != running ] && return
  done
}

for kind in configure ping expose unknown; do
  start_program "$PROGRAM"
  "$FLOOD" "$W" "$kind" 20 >"$E2E_TMP/$kind.out" &
  FLOOD_PID=$!
  sleep 3
  probe_click_gifts "$PROBE"
  check "$kind flood: a click opens the gift-sources window (${CLICK_MS:-no window} ms)" \
    served_in_time
  xdotool key Escape
  check "$kind flood: Esc closes it" until_ok win_gone "$GIFT_TITLE"
  # From here (the gift-sources window has been open once, its buffers made) to the flood's end.
  before=$(rss)
  wait "$FLOOD_PID"
  after=$(rss)
  check "$kind flood ($(cat "$E2E_TMP/$kind.out") sent): memory grew by less than 2 MiB ($before -> $after KiB)" \
    [ $((after - before)) -lt 2048 ]
  until_ok is_active "$W"
  xdotool key Escape
  exit_after_backlog "$PID"
  check "$kind flood: Esc ends the program with 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
done

honoured=0
for run in $(seq 1 10); do
  start_program "$PROGRAM"
  "$FLOOD" "$W" unknown 5 >/dev/null &
  FLOOD_PID=$!
  sleep 0.5
  wmctrl -ic "$W"
  exit_after_backlog "$PID"
  [ "$EXIT_CODE" = 0 ] && honoured=$((honoured + 1))
  kill "$PID" "$FLOOD_PID" 2>/dev/null
  wait "$FLOOD_PID" 2>/dev/null
done
check "the window manager's close during a flood of unknown messages: $honoured of 10 honoured" \
  [ "$honoured" = 10 ]

start_program "$PROGRAM"
for round in $(seq 1 16); do
  open_gifts >/dev/null
  "$REQUEST_FLOOD" "$G" 0 1 0 >/dev/null &
  sleep 0.2
  xdotool key Escape
  wait $!
  until_ok win_gone "$GIFT_TITLE"
done
check "after 16 rounds of requests left behind by a closed window, a request is still answered" \
  [ "$("$REQUEST" "$W" 140 5 6)" = 0 ]
xdotool key Escape
exit_code_of "$PID"
check "and the program ends with 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
finish
