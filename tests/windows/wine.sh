# The Windows build under Wine: a private prefix made once per build directory (Mono and Gecko
# installers off, Wine's own fonts copied in as Debian's Wine 8 does not find them, 宋体 and the
# other Chinese faces replaced by Noto CJK), and running a Windows program in it. Sourced after
# tests/e2e/lib.sh.
export LANG=C.UTF-8 WINEARCH=win64 WINEDEBUG=-all DBUS_SESSION_BUS_ADDRESS=disabled:
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'

# Makes (or reuses) the prefix in $1 and exports WINEPREFIX.
wine_prefix() {
  export WINEPREFIX=$1
  if [ ! -f "$WINEPREFIX/.lanshaji-ready" ]; then
    rm -rf "$WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1
    wineserver -w
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    touch "$WINEPREFIX/.lanshaji-ready"
  fi
  # Every time: Wine writes its own font substitutes back ("MS Shell Dlg" = Tahoma) when it
  # finds the prefix's code pages changed, as it did between runs here.
  wine regedit /S "$(dirname "${BASH_SOURCE[0]}")/fonts.reg"
  wineserver -w
}
