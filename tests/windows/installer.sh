#!/usr/bin/env bash
# The installer under Wine: a silent per-user install puts the executable, the Start-menu
# shortcut and the Apps & Features entry in place; the shortcut starts the program; a silent
# install over the running program closes it and puts the new executable in place; a program that
# does not close (stopped) makes the install and the uninstall fail with nothing changed; the
# silent uninstall closes the running program and takes everything away again.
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

exe="$local_programs/lanshaji-gifts.exe"
# What an older version is here: the executable with bytes after its image, which it runs with.
make_old() { printf 'older version' >>"$exe" && cp "$exe" "$E2E_TMP/old.exe"; }
exit_code() { "$@" >/dev/null 2>"$E2E_TMP/exit_code.err"; echo $?; }

make_old
wine start /unix "$shortcut" &
E2E_PIDS+=($!)
W=$(win_wait "$MAIN_TITLE") || W=0
check "the shortcut starts the program" [ "$W" != 0 ]
until_ok is_active "$W"
open_gifts
code=$(exit_code wine "$BUILD/lanshaji-gifts-setup.exe" /S)
check "a silent install over the running program succeeds (exit code $code)" [ "$code" = 0 ]
# What was there when it failed, for the log.
[ "$code" = 0 ] || { cat "$E2E_TMP/exit_code.err"; xdotool search --name . getwindowname %@; }
check "having closed both its windows" until_ok win_gone "$MAIN_TITLE"
check "and put the new executable in place" cmp -s "$exe" "$BUILD/lanshaji-gifts.exe"
wine_settle

# A program that does not answer (its process stopped) is not closed: both fail, changing nothing.
make_old
start_wine_program "$exe"
kill -STOP "$PID"
code=$(exit_code wine "$BUILD/lanshaji-gifts-setup.exe" /S)
check "a silent install over a program that does not close fails (exit code $code)" [ "$code" != 0 ]
check "and leaves the old executable as it was" cmp -s "$exe" "$E2E_TMP/old.exe"
code=$(exit_code wine "$local_programs/uninstall.exe" /S "_?=$(winepath -w "$local_programs")")
check "so does a silent uninstall (exit code $code)" [ "$code" != 0 ]
check "which leaves the executable" [ -f "$exe" ]
check "and the Apps & Features entry" bash -c "wine reg query '$key' >/dev/null 2>&1"
kill -CONT "$PID"
xdotool key Escape
exit_code_of "$PID"
wine_settle
cp "$BUILD/lanshaji-gifts.exe" "$exe"

start_wine_program "$exe"

# The uninstaller copies itself to %TEMP% and returns at once: wait for Wine to go quiet.
wine "$local_programs/uninstall.exe" /S
wine_settle
check "the silent uninstall closes the running program" win_gone "$MAIN_TITLE"
check "and removes the executable" [ ! -e "$local_programs/lanshaji-gifts.exe" ]
check "and its folder" [ ! -e "$local_programs" ]
check "and the shortcut" [ ! -e "$shortcut" ]
check "and the Apps & Features entry" bash -c "! wine reg query '$key' >/dev/null 2>&1"
finish
