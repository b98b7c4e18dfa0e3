#!/usr/bin/env bash
# Without a face that has Chinese characters the captions are boxes: the program still shows its
# window and says, in one line, which font is missing and which package provides it. With the
# system's fonts it says nothing of the kind.
# Usage: missing_font.sh PROGRAM
source "$(dirname "$0")/lib.sh"
PROGRAM=$1
start_x
cat >"$E2E_TMP/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>$E2E_TMP/fc-cache</cachedir></fontconfig>
CONF

FONTCONFIG_FILE="$E2E_TMP/fonts.conf" "$PROGRAM" 2>"$E2E_TMP/latin.err" &
E2E_PIDS+=($!)
check "with Latin fonts only, the main window appears" win_wait "$MAIN_TITLE"
check "and one line names the missing font and its package" \
  bash -c "[ \$(grep -c 'no installed font has Chinese characters.*fonts-noto-cjk' '$E2E_TMP/latin.err') = 1 ]"
kill "${E2E_PIDS[-1]}"
until_ok win_gone "$MAIN_TITLE"

"$PROGRAM" 2>"$E2E_TMP/system.err" &
E2E_PIDS+=($!)
check "with the system's fonts, the main window appears" win_wait "$MAIN_TITLE"
check "and nothing is said about fonts" bash -c "! grep -q 'font' '$E2E_TMP/system.err'"
finish
