#!/usr/bin/env bash
# A HiDPI screen as desktops set it up: 2560 x 1600 with Xft.dpi 192 in the root window's
# resources. The program draws at twice the size, centred by device pixels; a click where the
# screen shows the button opens the gift-sources window, also doubled. GDK_SCALE=1 keeps it at
# its own size. At Xft.dpi 144 it is drawn half as large again: a fractional scale.
# Usage: hidpi.sh PROGRAM
source "$(dirname "$0")/lib.sh"
PROGRAM=$1

start_x 2560x1600x24
echo 'Xft.dpi: 192' | xrdb -merge
start_wm
start_program "$PROGRAM"
read -r x y w h <<<"$(geometry "$W")"
check "the client area is 1160 x 898" [ "$w x $h" = "1160 x 898" ]
check "the frame is centred on the 2560 x 1600 screen" frame_centred "$W" 0 0 2560 1600
icons=$(xprop -id "$W" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
check "the icon property holds the icon at 64 x 64 and 32 x 32 ($icons)" [ "$icons" = "Icon (64 x 64) Icon (32 x 32) " ]
sleep 0.2
# 标签1 (at 48, 8; 512 x 32) runs its gradient over 64 device rows: its second row is a colour
# no row of the undoubled strip has (124, 4, 4).
check "标签1's second device row is 7C0404" [ "$(pixel "$W" 97 17)" = 7C0404 ]
check "标签1's first device rows are 800000" [ "$(pixel "$W" 97 16)" = 800000 ]

click_at "$W" $((512 * 2)) $((424 * 2))
G=$(win_wait "$GIFT_TITLE") || { echo "not ok - the click at the button's device position opened nothing"; exit 1; }
check "the gift-sources window is active" until_ok is_active "$G"
read -r x y w h <<<"$(geometry "$G")"
check "its client area is 1448 x 752" [ "$w x $h" = "1448 x 752" ]
check "it is centred on the screen" frame_centred "$G" 0 0 2560 1600
xdotool key Escape
check "Esc closes it" until_ok win_gone "$GIFT_TITLE"
check "the main window is active again" until_ok is_active "$W"
xdotool key Escape
exit_code_of "$PID"
check "Esc ends the program with exit code 0 ($EXIT_CODE)" [ "$EXIT_CODE" = 0 ]

GDK_SCALE=1 start_program "$PROGRAM"
read -r x y w h <<<"$(geometry "$W")"
check "with GDK_SCALE=1 the client area stays 580 x 449" [ "$w x $h" = "580 x 449" ]
check "and the frame is centred" frame_centred "$W" 0 0 2560 1600
xdotool key Escape
exit_code_of "$PID"
check "it ends with exit code 0 ($EXIT_CODE)" [ "$EXIT_CODE" = 0 ]

echo 'Xft.dpi: 144' | xrdb -merge
start_program "$PROGRAM"
read -r x y w h <<<"$(geometry "$W")"
check "at 144 dpi the client area is 870 x 673 (580 x 449 times 1.5)" [ "$w x $h" = "870 x 673" ]
check "and the frame is centred" frame_centred "$W" 0 0 2560 1600
sleep 0.2
# 标签1 (at 48, 8) starts at device row 12; its gradient runs over 48 rows: the first is 800000,
# the second is a step of the 48-row rule, the last (row 59) teal.
check "标签1's first device row is 800000" [ "$(pixel "$W" 73 12)" = 800000 ]
check "标签1's second device row is 7B0505" [ "$(pixel "$W" 73 13)" = 7B0505 ]
check "标签1's last device row is 59, teal" [ "$(pixel "$W" 73 59)" = 008080 ]
click_at "$W" $((512 * 3 / 2)) $((424 * 3 / 2))
G=$(win_wait "$GIFT_TITLE") || { echo "not ok - the click at 1.5 times the button's place opened nothing"; exit 1; }
read -r x y w h <<<"$(geometry "$G")"
check "the gift-sources window's client area is 1086 x 564" [ "$w x $h" = "1086 x 564" ]
xdotool key Escape
check "Esc closes it" until_ok win_gone "$GIFT_TITLE"
xdotool key Escape
exit_code_of "$PID"
check "Esc ends the program with exit code 0 ($EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
finish
