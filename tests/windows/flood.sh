#!/usr/bin/env bash
# Another Windows program floods the main window with messages for 10 s, as fast as the system
# takes them: label requests posted, WM_ACTIVATE, WM_SIZE, invalidations (WM_PAINT), WM_TIMER
# naming ExitProcess as its procedure, the system commands SC_MOVE and SC_SIZE, whose loops would
# take the user's click, and label requests sent from 32 threads at once (past a budget senders
# are held, their answers waiting, while the program acts on the click). Meanwhile the process's
# resident memory stays within a few MiB, a click opens the gift-sources window and Esc closes
# both, with exit code 0; a flood of WM_CLOSE closes the program, with exit code 0. A request
# whose WPARAM has more than 32 bits names no control.
# Usage: [FLOOD_KINDS="sent ..."] flood.sh WINDOWS_BUILD_DIR
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/wine.sh"
begin_wine_test "$1"
FLOOD=$BUILD/tests/windows/message-flood.exe
# The program's resident memory (by PID: another run may have a program of the same name).
wine_rss() { awk '/VmRSS/ {print $2}' "/proc/$PID/status"; }
# Both figures read (the program still ran), and the second less than 4 MiB above the first.
grew_less_than_4_mib() { [ -n "$1" ] && [ -n "$2" ] && [ $(($2 - $1)) -lt 4096 ]; }

for kind in ${FLOOD_KINDS:-request activate size paint timer move resize sent}; do
  start_wine_program "$BUILD/lanshaji-gifts.exe"
  wine "$FLOOD" "$MAIN_TITLE" "$kind" 10 >"$E2E_TMP/flood.out" 2>/dev/null &
  FLOOD_PID=$!
  sleep 2
  click_at "$W" 512 424
  G=$(win_wait "$GIFT_TITLE") || G=0
  check "$kind flood: a click opens the gift-sources window" [ "$G" != 0 ]
  # The senders held while the program acts on the click stay held while it stays open.
  [ "$kind" = sent ] && sleep 2
  xdotool key Escape
  check "$kind flood: Esc closes it" until_ok win_gone "$GIFT_TITLE"
  before=$(wine_rss)
  # It floods for 10 s from its start, then its last senders are answered (and it ends) at once,
  # unless the program still holds them.
  exit_code_of "$FLOOD_PID"
  [ "$EXIT_CODE" = running ] && exit_code_of "$FLOOD_PID"
  check "$kind flood: the flood ends, every request answered" [ "$EXIT_CODE" != running ]
  [ "$EXIT_CODE" = running ] && kill "$FLOOD_PID"
  after=$(wine_rss)
  check "$kind flood: memory grew by less than 4 MiB ($before -> $after KiB)" \
    grew_less_than_4_mib "$before" "$after"
  if [ "$kind" = sent ]; then
    read -r _ longest <<<"$(tr -d '\r' <"$E2E_TMP/flood.out")"
    check "sent flood: senders were held while the gift-sources window was open (longest wait ${longest:-?} ms, open 2 s)" \
      [ "${longest:-0}" -ge 1000 ]
  fi
  until_ok is_active "$W"
  xdotool key Escape
  exit_code_of "$PID"
  check "$kind flood: Esc ends the program with 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
  # One still running would be found in the next round in place of the new one, and waited for.
  [ "$EXIT_CODE" = running ] && kill "$PID"
done

start_wine_program "$BUILD/lanshaji-gifts.exe"
answer=$(wine "$FLOOD" "$MAIN_TITLE" wide 0 2>/dev/null | tr -d '\r')
check "a request for control 140 with a bit above 32 in its WPARAM is not answered (got $answer)" \
  [ "$answer" = 0 ]
xdotool key Escape
exit_code_of "$PID"

start_wine_program "$BUILD/lanshaji-gifts.exe"
wine "$FLOOD" "$MAIN_TITLE" close 5 >/dev/null 2>&1 &
FLOOD_PID=$!
exit_code_of "$PID"
check "a flood of WM_CLOSE closes the program, with exit code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
wait "$FLOOD_PID"
finish
