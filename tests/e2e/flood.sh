#!/usr/bin/env bash
# A client floods the main window with label requests for 20 s, sending as fast as the server
# takes them and never waiting for an answer, while two other processes keep both cores busy.
# Meanwhile the peak of the program's resident memory stays within 16 MiB of the idle program's,
# answers keep coming, each once, and the user's click still opens the gift-sources window. How
# fast it opens is printed, not judged: times belong to bench/, this machine is shared (a bound of
# ten seconds only says the program is not starved).
# Usage: flood.sh PROGRAM REQUEST_FLOOD PROBE
source "$(dirname "$0")/lib.sh"
PROGRAM=$1
FLOOD=$2
PROBE=$3
start_x
start_wm
keep_cores_busy
start_program "$PROGRAM"
settle_and_reset_peak
"$FLOOD" "$W" 140 20 0 >"$E2E_TMP/flood.out" &
FLOOD_PID=$!
sleep 5
# The time from the click (sent through XTEST) to the window being mapped, as tools/probe sees
# it: the test's own tools are slow on a loaded server and are not what the user waits for.
probe_click_gifts "$PROBE"
check "during the flood a click opens the gift-sources window (${CLICK_MS:-no window} ms)" \
  served_in_time
until_ok is_active "$G"
xdotool key Escape
until_ok win_gone "$GIFT_TITLE"
wait "$FLOOD_PID"
peak=$(peak_rss)
check "peak memory through the flood within 16 MiB of idle ($IDLE -> $peak KiB)" \
  peak_within_16_mib "$peak"
flood_code=$?
read -r _ sent _ answered <"$E2E_TMP/flood.out"
check "every answer was to a request that was sent, once ($answered of $sent answered)" [ "$flood_code" = 0 ]
check "answers kept coming (at least 10,000)" [ "${answered:-0}" -ge 10000 ]
# The server may still hold a backlog of the flood for the program to read (and drop) first: on
# a loaded machine that can take longer than one request's two seconds. Up to ten tries.
answers_after_flood() {
  local i
  for i in $(seq 1 10); do
    [ "$("$(dirname "$FLOOD")/../lanshaji-request" "$W" 140 5 6)" = 0 ] && return 0
  done
  return 1
}
check "the program still answers a single request once the flood has ended" answers_after_flood
until_ok is_active "$W"
xdotool key Escape
exit_code_of "$PID"
check "and ends with exit code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
finish
