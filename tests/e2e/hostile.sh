#!/usr/bin/env bash
# Another client on the display as an adversary: forged structure and focus notifications, the
# gift-sources window destroyed from outside, and a start with standard error closed.
# Usage: hostile.sh PROGRAM FORGE_EVENT
source "$(dirname "$0")/lib.sh"
PROGRAM=$1
FORGE=$2

start_x
start_wm
# 按钮1's focus rectangle is on the screen: what the program draws reaches it.
focus_shown() { [ "$(pixel "$W" 435 411)" = 0F0F0F ]; }

start_program "$PROGRAM"
open_gifts
"$FORGE" "$G" destroy
"$FORGE" "$(xprop -id "$G" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*')" destroy
"$FORGE" "$W" unmap
"$FORGE" "$W" focus
sleep 0.3
check "forged notifications: the gift-sources window stays, with the keyboard" bash -c "[ $(gift_count) = 1 ] && $(declare -f is_active active_window); is_active $G"
xdotool key Escape
check "Escape still closes it" until_ok bash -c "[ \$(xdotool search --onlyvisible --name '^$GIFT_TITLE\$' | wc -l) = 0 ]"
check "the main window still shows what the program draws" until_ok focus_shown
open_gifts
check "and its button still opens the gift-sources window" [ "$(gift_count)" = 1 ]

xdotool windowclose "$G"
check "the gift-sources window destroyed from outside: the main window has the keyboard again" until_ok is_active "$W"
check "and is enabled" until_ok bash -c "xprop -id $W _LANSHAJI_DISABLED | grep -q '= 0'"
open_gifts
check "its button opens the gift-sources window again" [ "$(gift_count)" = 1 ]
xdotool key Escape
until_ok is_active "$W"
xdotool key Escape
exit_code_of "$PID"
check "the program ends with exit code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]

# With standard error closed, the X connection must not take its place: a library that writes a
# diagnostic (fontconfig, told of a configuration file that is not there) would write into it.
FONTCONFIG_FILE=/nonexistent/fonts.conf "$PROGRAM" 2>&- &
PID=$!
E2E_PIDS+=($PID)
W=$(win_wait "$MAIN_TITLE") || W=0
check "started with standard error closed, the main window appears" [ "$W" != 0 ]
until_ok is_active "$W"
xdotool key Escape
exit_code_of "$PID"
check "and Escape ends the program with exit code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
finish
