# The Windows build under Wine: a private prefix made once per build directory (Mono and Gecko
# installers off, Wine's own fonts copied in as Debian's Wine 8 does not find them, 宋体 and the
# other Chinese faces replaced by Noto CJK), and running a Windows program in it. Sourced after
# tests/e2e/lib.sh.
export LANG=C.UTF-8 WINEARCH=win64 WINEDEBUG=-all DBUS_SESSION_BUS_ADDRESS=disabled:
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'

# Makes (or reuses) the prefix in $1 and exports WINEPREFIX; the screen's density is $2 dots per
# inch (96 unless given: 120, 144, 168 and 192 are Windows' 125 to 200 %), and $3 is the look:
# "light", the visual style Wine's prefixes start with (unless given), or "classic", no theme.
# The Windows version the prefix reports is WINDOWS_VERSION's (win7, win81, win10; win10 unless
# set), as winecfg -v sets it.
wine_prefix() {
  export WINEPREFIX=$1
  if [ ! -f "$WINEPREFIX/.lanshaji-ready" ]; then
    rm -rf "$WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1
    wineserver -w
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    touch "$WINEPREFIX/.lanshaji-ready"
  fi
  # Every time, and in the locale the test runs in: Wine writes its own font substitutes for the
  # locale's code page ("MS Shell Dlg" = Tahoma, or SimSun under code page 936) when the first
  # process of a run finds the prefix's code pages changed, here regedit's, which then puts
  # ours over them. Set up in another locale, a Chinese run drew its labels in the Song face.
  wine regedit /S "$(dirname "${BASH_SOURCE[0]}")/fonts.reg"
  # Every time too, so a test at another density or look leaves none behind for the next.
  local dpi active=1
  dpi=$(printf '%08x' "${2:-96}")
  [ "${3:-light}" = classic ] && active=0
  cat >"$WINEPREFIX/settings.reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\Control Panel\Desktop]
"LogPixels"=dword:$dpi

[HKEY_CURRENT_CONFIG\Software\Fonts]
"LogPixels"=dword:$dpi

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\ThemeManager]
"ThemeActive"="$active"
"DllName"="C:\\\\windows\\\\resources\\\\themes\\\\light\\\\light.msstyles"
"ColorName"="Blue"
"SizeName"="NormalSize"

[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]
"Audio"="alsa"

[HKEY_CURRENT_USER\\Software\\Wine]
"Version"="${WINDOWS_VERSION:-win10}"
REG
  wine regedit /S "$WINEPREFIX/settings.reg"
  wineserver -w
}

# Starts a Windows program under Wine as start_program starts the Linux one: PID, and W its main
# window, active.
start_wine_program() {
  wine "$1" 2>"${WINE_STDERR:-$E2E_TMP/stderr}" &
  PID=$!
  E2E_PIDS+=($PID)
  W=$(win_wait "$MAIN_TITLE") || { echo "not ok - the main window never appeared"; exit 1; }
  until_ok is_active "$W"
}

# The Linux build ($1) started, its main window saved to $2 (and its icons, as the window
# manager reads them, to $3 when given), and ended.
linux_main_window() {
  start_program "$1"
  import -window "$W" "$2"
  [ -z "${3:-}" ] || xprop -id "$W" -notype 32c _NET_WM_ICON | cut -d= -f2 >"$3"
  xdotool key Escape
  exit_code_of "$PID"
}

# How a test of the Windows build begins: BUILD the build directory ($1), its prefix (at the
# density and look of $2 and $3, as wine_prefix takes them), a private display with openbox.
begin_wine_test() {
  BUILD=$(realpath "$1")
  wine_prefix "$BUILD/prefix" "${@:2}"
  start_x
  start_wm
}

# A Chinese system's locale (code page 936, as GetACP reports it) for Wine: zh_CN.UTF-8, from the
# machine's locales or, where it has none, made with localedef into $1; exports LANG and, when
# made here, LOCPATH. Call it before wine_prefix, which sets the prefix up in that locale.
chinese_locale() {
  if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
    mkdir -p "$1"
    [ -d "$1/zh_CN.UTF-8" ] || localedef -i zh_CN -f UTF-8 "$1/zh_CN.UTF-8" >/dev/null 2>&1 ||
      { echo "not ok - the zh_CN.UTF-8 locale cannot be made"; exit 1; }
    export LOCPATH=$1
  fi
  export LANG=zh_CN.UTF-8
}

# Waits for the prefix's processes to end, as wineserver -w does, but for at most 30 seconds: a
# program a failed check left running is then ended, and the test goes on to its verdict.
wine_settle() {
  timeout 30 wineserver -w || { echo "# Wine's processes did not end: ended"; wineserver -k; }
}
