#!/usr/bin/env bash
# The Windows build at 150 % (144 dpi, Wine's LogPixels) on a 2560 x 1600 screen: both windows
# half as large again with their logical layout (client areas 870 x 673 and 1086 x 564), the
# heading strip's gradient run over the device's rows exactly as the Linux build runs it at
# Xft.dpi 144, and the click at 1.5 times the button's place opening the gift-sources window.
# Usage: hidpi.sh WINDOWS_BUILD_DIR LINUX_PROGRAM
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/wine.sh"
BUILD=$(realpath "$1")
LINUX=$2
wine_prefix "$BUILD/prefix" 144
start_x 2560x1600x24
echo 'Xft.dpi: 144' | xrdb -merge
start_wm

client_size() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w " x " h}'; }

linux_main_window "$LINUX" "$E2E_TMP/linux.png"

start_wine_program "$BUILD/lanshaji-gifts.exe"
check "the client area is 870 x 673" [ "$(client_size "$W")" = "870 x 673" ]
sleep 0.3
import -window "$W" "$E2E_TMP/wine.png"
crop() { convert "$1" -crop "$2" +repage "$E2E_TMP/$3.png"; }
crop "$E2E_TMP/linux.png" 90x30+90+18 linux-strip
crop "$E2E_TMP/wine.png" 90x30+90+18 wine-strip
check "the heading strip's 48 device rows are the Linux build's, pixel for pixel" \
  [ "$(compare -metric AE "$E2E_TMP/linux-strip.png" "$E2E_TMP/wine-strip.png" null: 2>&1)" = 0 ]
click_at "$W" $((512 * 3 / 2)) $((424 * 3 / 2))
G=$(win_wait "$GIFT_TITLE") || G=0
check "the click at 1.5 times the button's place opens the gift-sources window" [ "$G" != 0 ]
check "its client area is 1086 x 564" [ "$(client_size "$G")" = "1086 x 564" ]
xdotool key Escape
check "Esc closes it" until_ok win_gone "$GIFT_TITLE"
until_ok is_active "$W"
xdotool key Escape
exit_code_of "$PID"
check "Esc ends the program with 0" [ "$EXIT_CODE" = 0 ]
finish
