#!/usr/bin/env bash
# Other clients flood the program with every kind of event another client can make it receive,
# two clients at a time, as fast as the server takes them and never reading, while two other
# processes keep both cores busy: forged ConfigureNotify, _NET_WM_PING, Expose and client
# messages of a type nobody reads, and real PropertyNotify from changes to a window's property.
# Through each flood the peak of resident memory stays within 16 MiB of the idle program's, a
# click opens the gift-sources window and Esc closes it; right after the flood a label request is
# answered. The window manager's close is honoured during a flood of unknown client messages,
# every time. Label requests still queued when Esc closes their window are forgotten: after many
# such rounds a request is still answered. Times are printed, not judged (bench/ measures them);
# ten seconds only says "not starved".
# Usage: [FLOOD_KINDS="ping ..."] flood_events.sh PROGRAM EVENT_FLOOD REQUEST_FLOOD REQUEST PROBE
source "$(dirname "$0")/lib.sh"
PROGRAM=$1
FLOOD=$2
REQUEST_FLOOD=$3
REQUEST=$4
PROBE=$5
start_x
start_wm
keep_cores_busy
# What the flood left in the server's queue for the program is read (and dropped) before the key
# or close that came after it: the end is waited for up to 30 s.
exit_after_backlog() {
  local i
  for i in 1 2 3; do
    exit_code_of "$1"
    [ "$EXIT_CODE" != running ] && return
  done
}

for kind in ${FLOOD_KINDS:-configure ping expose unknown property}; do
  start_program "$PROGRAM"
  settle_and_reset_peak
  FLOOD_PIDS=()
  for client in 1 2; do
    "$FLOOD" "$W" "$kind" 12 >"$E2E_TMP/$kind.$client.out" &
    FLOOD_PIDS+=($!)
  done
  sleep 2
  probe_click_gifts "$PROBE"
  check "$kind flood: a click opens the gift-sources window (${CLICK_MS:-no window} ms)" \
    served_in_time
  until_ok is_active "$G"
  started=$(now_ms)
  xdotool key Escape
  check "$kind flood: Esc closes it ($(($(now_ms) - started)) ms to seen closed)" \
    until_ok win_gone "$GIFT_TITLE"
  wait "${FLOOD_PIDS[@]}"
  started=$(now_ms)
  answer=$("$REQUEST" "$W" 140 5 6)
  check "$kind flood: right after it a request is answered (in $(($(now_ms) - started)) ms)" \
    [ "$answer" = 0 ]
  peak=$(peak_rss)
  check "$kind flood ($(cat "$E2E_TMP/$kind".*.out | paste -sd+) sent): peak memory within 16 MiB of idle ($IDLE -> $peak KiB)" \
    peak_within_16_mib "$peak"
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
# Asked up to three times (two seconds each): what is checked is that requests are answered at
# all, not how soon on a machine other work keeps busy.
answered_within_three_asks() {
  local i
  for i in 1 2 3; do [ "$("$REQUEST" "$W" 140 5 6 2>/dev/null)" = 0 ] && return 0; done
  return 1
}
check "after 16 rounds of requests left behind by a closed window, a request is still answered" \
  answered_within_three_asks
xdotool key Escape
exit_code_of "$PID"
check "and the program ends with 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
finish
