#!/usr/bin/env bash
# The user's journey with the Windows build under Wine on Xvfb with openbox, on the Windows version
# WINDOWS_VERSION names (win7 or win10) (under openbox a Wine
# window's X window is its client area): title, client area, centring with the system's frame
# around it, icon, one task-bar entry, the label request from a second Windows process, the
# click that opens the gift-sources window modally, the main window deaf and its activation
# redirected, Esc, Space, Esc, exit code 0. Pixels: the gradient strip of the main window equals
# the Linux build's exactly; the main picture is within the decoder's rounding.
# Usage: journey.sh WINDOWS_BUILD_DIR LINUX_PROGRAM
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/wine.sh"
LINUX=$2
begin_wine_test "$1"

# The Linux build's main window first, for its pixels.
linux_main_window "$LINUX" "$E2E_TMP/linux.png" "$E2E_TMP/linux-icon.txt"

# The system the journey runs on: Windows 7 SP1 (6.1.7601) or 10 (10.0), as WINDOWS_VERSION asks.
version=$(wine cmd /c ver 2>/dev/null | tr -d '\r' | grep -o '[0-9][0-9.]*' | head -1)
case ${WINDOWS_VERSION:-win10} in
  win7) expected=6.1.7601 ;;
  win81) expected=6.3 ;;
  *) expected=10.0 ;;
esac
check "the system reports Windows $expected (${WINDOWS_VERSION:-win10})" [ "${version#"$expected"}" != "$version" ]

start_wine_program "$BUILD/lanshaji-gifts.exe"
read -r x y w h < <(xwininfo -id "$W" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
  /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
check "the client area is 580 x 449" [ "$w x $h" = "580 x 449" ]
# AdjustWindowRectEx gives Wine's frame of 3 and caption of 19: the outer 586 x 474 centred on
# 1280 x 1024 by the formula puts the client area at 350, 297.
check "the outer rectangle is centred by the formula" [ "$x,$y" = "350,297" ]
check "the window has the program's icon, the Linux build's pixel for pixel" \
  [ "$(xprop -id "$W" -notype 32c _NET_WM_ICON | cut -d= -f2)" = "$(cat "$E2E_TMP/linux-icon.txt")" ]
check "one task-bar entry, the main window's" [ "$(task_bar)" = "$((W))" ]
check "a request to 标签4 from another process is answered with 0" \
  [ "$(wine "$BUILD/lanshaji-request.exe" "$MAIN_TITLE" 140 5 6 2>/dev/null | tr -d '\r')" = 0 ]
check "a request to no control gets no answer" \
  bash -c "! wine '$BUILD/lanshaji-request.exe' '$MAIN_TITLE' 999 5 6 >/dev/null 2>&1"

# Another program maximising the fixed-size window changes nothing: its size stays, its button
# takes clicks.
client_size() { xwininfo -id "$W" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w " x " h}'; }
for how in command show; do
  wine "$BUILD/tests/windows/zoom.exe" "$MAIN_TITLE" "$how" 2>/dev/null
  sleep 0.3
  check "maximised by another program ($how), the window keeps its size" \
    [ "$(client_size)" = "580 x 449" ]
done

import -window "$W" "$E2E_TMP/wine.png"
crop() { convert "$1" -crop "$2" +repage "$E2E_TMP/$3.png"; }
crop "$E2E_TMP/linux.png" 60x20+60+12 linux-strip
crop "$E2E_TMP/wine.png" 60x20+60+12 wine-strip
check "the heading strip's gradient is the Linux build's, pixel for pixel" \
  [ "$(compare -metric AE "$E2E_TMP/linux-strip.png" "$E2E_TMP/wine-strip.png" null: 2>&1)" = 0 ]
crop "$E2E_TMP/linux.png" 120x120+230+150 linux-picture
crop "$E2E_TMP/wine.png" 120x120+230+150 wine-picture
# compare prints the mean error in levels of 65535 first.
mean=$(compare -metric MAE "$E2E_TMP/linux-picture.png" "$E2E_TMP/wine-picture.png" null: 2>&1 | cut -d' ' -f1)
check "the main picture is the Linux build's within rounding (mean error $mean / 65535)" \
  awk -v m="$mean" 'BEGIN { exit !(m < 257) }'

check "the click on 单击我获取礼包 opens the gift-sources window, active" open_gifts
check "the gift-sources window has no task-bar entry" [ "$(task_bar)" = "$((W))" ]
# Both show the program's icon: the second window takes the window class's, which the first one
# gave it.
G=$(win_wait "$GIFT_TITLE")
check "the gift-sources window shows the main window's icon, pixel for pixel" \
  [ "$(xprop -id "$G" -notype 32c _NET_WM_ICON | cut -d= -f2)" = \
  "$(xprop -id "$W" -notype 32c _NET_WM_ICON | cut -d= -f2)" ]
click_at "$W" 512 424
sleep 0.3
check "the main window is deaf while it is open" [ "$(gift_count)" = 1 ]
xdotool windowactivate "$W" 2>/dev/null
sleep 0.3
check "activating the main window leaves the gift-sources window active" is_active "$G"
xdotool key Escape
check "Esc closes the gift-sources window" until_ok win_gone "$GIFT_TITLE"
check "the main window is active again" until_ok is_active "$W"
xdotool key space
check "Space on the button opens it again" until_ok is_active "$(win_wait "$GIFT_TITLE")"
xdotool key Escape
until_ok win_gone "$GIFT_TITLE"
until_ok is_active "$W"
xdotool key Escape
exit_code_of "$PID"
check "Esc on the main window ends the program with 0" [ "$EXIT_CODE" = 0 ]
finish
