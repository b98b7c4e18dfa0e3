#!/usr/bin/env bash
# The push button in the system's look: with a visual style (Wine's Light theme, which its
# prefixes start with) the theme draws 单击我获取礼包's face; with none (ThemeActive 0) it is the
# classic raised face the Linux build draws: 3-D light E3E3E3 at its top-left corner, dark
# shadow 696969 along its bottom, face F0F0F0.
# Usage: look.sh WINDOWS_BUILD_DIR
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/wine.sh"
BUILD=$(realpath "$1")
start_x
start_wm

# The button (432, 408; 160 x 32, cut by the window's right edge): its top-left corner, a pixel
# of its bottom edge and one of its face, on the main window as the program first shows it.
button_pixels() {
  wine_prefix "$BUILD/prefix" 96 "$1" >&2
  start_wine_program "$BUILD/lanshaji-gifts.exe"
  sleep 0.3
  import -window "$W" "$E2E_TMP/$1.png"
  xdotool key Escape
  exit_code_of "$PID"
  for p in 432,408 440,439 500,420; do convert "$E2E_TMP/$1.png" -format "%[hex:p{$p}] " info:; done
}

classic=$(button_pixels classic)
check "without a theme the button is the classic raised face ($classic)" \
  [ "$classic" = "E3E3E3 696969 F0F0F0 " ]
light=$(button_pixels light)
check "with the Light theme the theme draws it: none of those pixels ($light)" \
  bash -c "for p in $light; do case \$p in E3E3E3|696969|F0F0F0) exit 1 ;; esac; done"
finish
