#!/usr/bin/env bash
# Installs what a command needs from Debian's packages, in proportion to the command:
#   install-deps.sh run        building the program and showing it on a private display
#   install-deps.sh test       that, and what the tests need (the desktops of the ctest journeys)
#   install-deps.sh desktops   that, and every desktop of scripts/desktop-matrix.sh
# Idempotent: when every package is already there it prints nothing and touches nothing.
set -euo pipefail
level=${1:-test}

build=(
  build-essential cmake pkg-config
  libx11-dev libxext-dev libxcursor-dev libxrandr-dev libxinerama-dev libjpeg62-turbo-dev libpng-dev
  # the events are read through XCB, with a bound on what is read ahead
  libx11-xcb-dev libxcb1-dev libxcb-randr0-dev libxcb-shm0-dev
  libcairo2-dev libpango1.0-dev libtomlplusplus-dev fonts-noto-cjk
  # background sound: SDL_mixer's headers (the library is opened on the first sound)
  libsdl2-mixer-dev
  # accessibility: ATK (its bridge to AT-SPI is opened when there is a bus)
  libatk1.0-dev
  # the native Wayland client: libwayland, xkbcommon, and the protocols' descriptions
  libwayland-dev libxkbcommon-dev wayland-protocols
  # its frames where the compositor draws none: libdecor and the plugin that draws them
  libdecor-0-dev libdecor-0-plugin-1-cairo
)
# A private display with a window manager, and screenshots of it.
show=(xvfb xauth openbox xdotool x11-utils x11-xserver-utils imagemagick)
test=(
  clang libxtst-dev libgtest-dev libgmock-dev libbenchmark-dev
  # bench/: the FLTK program the start is measured against
  libfltk1.3-dev
  # the GTK 3 program the Wayland start is held against (bench/measure-wayland.sh)
  libgtk-3-dev
  # what the sound and accessibility tests play and listen through
  timgm6mb-soundfont libatk-bridge2.0-dev at-spi2-core python3-pyatspi dbus
  wmctrl strace desktop-file-utils appstream dpkg-dev file
  # the Windows build's journey under Wine (scripts/build-windows.sh installs the compilers)
  wine wine64 libwine fonts-wine
  # a Chinese system under Wine: the zh_CN locale made with localedef (tests/windows/chinese.sh)
  locales
  # the desktops of the journeys ctest runs (tests/CMakeLists.txt), and what they need to start
  xfwm4 mutter kwin-x11 kwin-style-breeze marco mate-themes mate-settings-daemon-common weston
  xwayland
  # the native Wayland client at a fractional scale (tests/e2e/wayland_scale.sh)
  kwin-wayland
  # the native Wayland client under a wlroots compositor (tests/e2e/wayland_desktop.sh)
  sway
)
# The rest of the desktop matrix.
desktops=(metacity icewm fluxbox i3-wm awesome twm)

case "$level" in
  run) packages=("${build[@]}" "${show[@]}") ;;
  test) packages=("${build[@]}" "${show[@]}" "${test[@]}") ;;
  desktops) packages=("${build[@]}" "${show[@]}" "${test[@]}" "${desktops[@]}") ;;
  *)
    echo "install-deps: say run, test or desktops" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing ${missing[*]}; run this script as root" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
