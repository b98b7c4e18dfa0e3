#!/usr/bin/env bash
# The Windows build on a system without the Chinese fonts, under Wine: a prefix that knows no
# face with Chinese characters (Wine's own fonts and DejaVu only). The program still shows its
# windows and says once which fonts are missing, instead of drawing boxes silently; with the
# prefix's fonts it says nothing about fonts.
# Usage: fonts.sh WINDOWS_BUILD_DIR
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/wine.sh"
BUILD=$(realpath "$1")
start_x
start_wm

wine_prefix "$BUILD/prefix"
WINE_STDERR=$E2E_TMP/with-fonts.err start_wine_program "$BUILD/lanshaji-gifts.exe"
check "with the Chinese fonts, the gift-sources window opens" open_gifts
xdotool key Escape
until_ok win_gone "$GIFT_TITLE"
until_ok is_active "$W"
xdotool key Escape
exit_code_of "$PID"
wine_settle
check "and nothing is said about fonts" bash -c "! grep -qi 'font' '$E2E_TMP/with-fonts.err'"

# Wine finds the system's fonts through fontconfig and keeps those it found in the registry:
# both are narrowed to DejaVu.
cp -a "$BUILD/prefix" "$E2E_TMP/prefix"
export WINEPREFIX=$E2E_TMP/prefix
sed -i '/\\\\usr\\\\share\\\\fonts\\\\opentype/d' "$WINEPREFIX/system.reg"
wine reg delete 'HKCU\Software\Wine\Fonts\External Fonts' /f >/dev/null 2>&1
wineserver -w
cat >"$E2E_TMP/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>$E2E_TMP/fc-cache</cachedir></fontconfig>
CONF
export FONTCONFIG_FILE=$E2E_TMP/fonts.conf
WINE_STDERR=$E2E_TMP/without.err start_wine_program "$BUILD/lanshaji-gifts.exe"
check "without them, the main window appears" [ -n "$W" ]
check "and the gift-sources window opens" open_gifts
xdotool key Escape
until_ok win_gone "$GIFT_TITLE"
until_ok is_active "$W"
xdotool key Escape
exit_code_of "$PID"
check "and Esc, Esc ends the program with 0" [ "$EXIT_CODE" = 0 ]
wine_settle
check "one line says which fonts are missing" \
  [ "$(grep -c 'no installed font has Chinese characters.*Microsoft YaHei or SimSun' "$E2E_TMP/without.err")" = 1 ]
finish
