#!/usr/bin/env bash
# Screen readers on Windows, under Wine: another process (screen-reader.exe) reads the main
# window's MSAA object as Narrator or NVDA would, runs the button's default action, reads the
# gift-sources window's object, and hears the WinEvents meanwhile.
# Usage: accessible.sh WINDOWS_BUILD_DIR
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/wine.sh"
begin_wine_test "$1"
start_wine_program "$BUILD/lanshaji-gifts.exe"
# The libraries the program has mapped (Wine maps each DLL's file). PID, not a search by name:
# another run on the machine may have a program of the same name.
mapped() { grep -o -E '[a-z0-9_]+\.dll' "/proc/$PID/maps" | sort -u; }
sleep 0.3
before=$(mapped)
check "until a screen reader asks, no oleacc, OLE Automation or winmm is loaded" \
  bash -c '! grep -qxE "oleacc.dll|oleaut32.dll|winmm.dll" <<<"$1"' _ "$before"
OUT=$E2E_TMP/reader.txt
timeout 120 wine "$BUILD/tests/windows/screen-reader.exe" "$MAIN_TITLE" "$GIFT_TITLE" 2>/dev/null |
  tr -d '\r' >"$OUT"
saw() { grep -qxF -- "$1" "$OUT"; }
main_children=$(grep '^main [1-9]' "$OUT" | cut -d' ' -f3- | tr '\n' '|')
check "the main window's client object is named by its title" saw "main 0 client [$MAIN_TITLE] focusable"
check "its labels and button in reading order ($main_children)" \
  [ "$main_children" = "text [本礼包大全由蓝砂纪58区玩家棠棠整理]|text [标签]|text [玩家交流群 246813579]|button [单击我获取礼包] focusable focused action=Press|text [联系QQ 1357924680]|" ]
check "the button's default action runs" saw "action done"
check "the gift-sources window's opening is a dialog start" \
  grep -qxF "event dialog-start [$GIFT_TITLE] 0" "$OUT"
check "its object is a dialog named by its title" saw "gifts 0 dialog [$GIFT_TITLE] focusable focused"
check "with its eleven labels" [ "$(grep -c '^gifts [0-9]* text \[' "$OUT")" = 11 ]
check "the first and last in reading order" \
  bash -c "grep -qxF 'gifts 1 text [微信礼包]' '$OUT' && grep -qxF 'gifts 11 text [QQ 1357924680    群246813579]' '$OUT'"
check "the main window's button is unavailable meanwhile" \
  saw "main-now 4 button [单击我获取礼包] unavailable focusable action=Press"
check "and its action refused" saw "action-while-modal refused"
check "the gift-sources window's closing is a dialog end" grep -q "^event dialog-end " "$OUT"
check "the focus is announced on the button again" saw "event focus [$MAIN_TITLE] 4"
after=$(mapped)
check "oleacc is loaded once one has" bash -c 'grep -qx oleacc.dll <<<"$1"' _ "$after"
check "the program is still there" [ -n "$(xdotool search --name "^$MAIN_TITLE\$" 2>/dev/null)" ]
xdotool key Escape
exit_code_of "$PID"
check "Esc ends it with 0" [ "$EXIT_CODE" = 0 ]
finish
