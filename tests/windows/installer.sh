#!/usr/bin/env bash
# The installer under Wine: a silent per-user install puts the executable, the Start-menu
# shortcut and the Apps & Features entry in place; the shortcut starts the program; the silent
# uninstall takes everything away again.
# Usage: installer.sh WINDOWS_BUILD_DIR
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/wine.sh"
BUILD=$(realpath "$1")
# A prefix of its own: what the install leaves must not meet the journey's prefix.
cp -a "$BUILD/prefix" "$E2E_TMP/prefix" 2>/dev/null || true
wine_prefix "$E2E_TMP/prefix"
start_x
start_wm
# Wine names the Windows user after the Unix one.
profile="$WINEPREFIX/drive_c/users/$(id -un)"
local_programs="$profile/AppData/Local/Programs/lanshaji-gifts"
shortcut="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/蓝砂纪礼包大全.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\lanshaji-gifts'

wine "$BUILD/lanshaji-gifts-setup.exe" /S
wineserver -w
check "the silent install puts the executable in place" [ -f "$local_programs/lanshaji-gifts.exe" ]
check "and the uninstaller" [ -f "$local_programs/uninstall.exe" ]
check "and the Start-menu shortcut" [ -f "$shortcut" ]
# Wine's console prints the Chinese name as question marks: the registry file says it as Wine
# stores it, each character's code (蓝砂纪礼包大全).
check "and the Apps & Features entry" grep -qF '"DisplayName"="\x84dd\x7802\x7eaa\x793c\x5305\x5927\x5168"' "$WINEPREFIX/user.reg"

wine start /unix "$shortcut" &
E2E_PIDS+=($!)
W=$(win_wait "$MAIN_TITLE") || W=0
check "the shortcut starts the program" [ "$W" != 0 ]
until_ok is_active "$W"
xdotool key Escape
check "which ends with Esc" until_ok win_gone "$MAIN_TITLE"
wineserver -w

# The uninstaller copies itself to %TEMP% and returns at once: wait for Wine to go quiet.
wine "$local_programs/uninstall.exe" /S
wineserver -w
check "the silent uninstall removes the executable" [ ! -e "$local_programs/lanshaji-gifts.exe" ]
check "and its folder" [ ! -e "$local_programs" ]
check "and the shortcut" [ ! -e "$shortcut" ]
check "and the Apps & Features entry" bash -c "! wine reg query '$key' >/dev/null 2>&1"
finish
