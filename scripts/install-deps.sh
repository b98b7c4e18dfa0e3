#!/usr/bin/env bash
# Installs everything the build, the tests and the demonstration run need, from Debian's packages.
# Idempotent: when every package is already there it prints nothing and touches nothing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang
  libx11-dev libxext-dev libxcursor-dev libxtst-dev libxrandr-dev libxinerama-dev libjpeg62-turbo-dev libpng-dev
  libcairo2-dev libpango1.0-dev libtomlplusplus-dev
  # background sound: SDL_mixer (opened on the first sound) and a General MIDI sound font
  libsdl2-mixer-dev timgm6mb-soundfont
  # accessibility: ATK, its bridge to AT-SPI (opened when there is a bus), and what the test uses
  libatk1.0-dev libatk-bridge2.0-dev at-spi2-core python3-pyatspi
  fonts-noto-cjk
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox xdotool x11-utils wmctrl imagemagick strace
  desktop-file-utils appstream dpkg-dev file
  # the desktops of the desktop matrix (tests/e2e/desktop.sh), and what they need to start
  x11-xserver-utils dbus mutter kwin-x11 kwin-style-breeze xfwm4 marco mate-themes
  mate-settings-daemon-common metacity icewm fluxbox i3-wm awesome twm weston xwayland
)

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
