#!/usr/bin/env bash
# The Windows build on a Chinese system: Wine in the zh_CN.UTF-8 locale, code page 936. Both
# windows come out pixel for pixel as in C.UTF-8 (every label's text in the same face, the
# button's caption in the same colour), and the title bar Wine draws itself (no window manager's
# decoration) shows the Chinese title exactly as a bare Win32 program's does, not boxes.
# Usage: chinese.sh WINDOWS_BUILD_DIR
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/wine.sh"
BUILD=$(realpath "$1")
start_x
start_wm

# Both windows as the user sees them, into $1-main.png and $1-gifts.png.
both_windows() {
  start_wine_program "$BUILD/lanshaji-gifts.exe"
  import -window "$W" "$E2E_TMP/$1-main.png"
  open_gifts || { echo "not ok - the gift-sources window did not open"; exit 1; }
  import -window "$G" "$E2E_TMP/$1-gifts.png"
  xdotool key Escape
  until_ok win_gone "$GIFT_TITLE"
  until_ok is_active "$W"
  xdotool key Escape
  exit_code_of "$PID"
  wineserver -w
}
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

wine_prefix "$BUILD/prefix"
both_windows western
chinese_locale "$BUILD/locale"
wine_prefix "$BUILD/prefix"
check "the system's ANSI code page is 936" bash -c \
  "wine reg query 'HKLM\\System\\CurrentControlSet\\Control\\Nls\\CodePage' /v ACP 2>/dev/null | grep -q '936'"
both_windows chinese
check "the main window is drawn as in C.UTF-8, pixel for pixel" \
  same "$E2E_TMP/western-main.png" "$E2E_TMP/chinese-main.png"
check "the gift-sources window too" same "$E2E_TMP/western-gifts.png" "$E2E_TMP/chinese-gifts.png"

# Wine's own title bar: the X window is then the whole window, its caption at the top. The
# title's text, right of the icon, is the bare program's.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
wineserver -w
title_of() {
  local w
  w=$(win_wait "$MAIN_TITLE") || { echo "not ok - no window titled $MAIN_TITLE"; return 1; }
  until_ok is_active "$w"
  import -window "$w" -crop 150x16+24+3 +repage "$E2E_TMP/$1-title.png"
  xdotool key Escape
  until_ok win_gone "$MAIN_TITLE"
}
wine "$BUILD/tests/windows/bare-window.exe" "$MAIN_TITLE" 2>/dev/null &
E2E_PIDS+=($!)
title_of bare
wine "$BUILD/lanshaji-gifts.exe" 2>/dev/null &
E2E_PIDS+=($!)
title_of program
wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Decorated /f >/dev/null 2>&1
wineserver -w
check "the title bar Wine draws shows the Chinese title as a bare program's does" \
  same "$E2E_TMP/bare-title.png" "$E2E_TMP/program-title.png"
finish
