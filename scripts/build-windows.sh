#!/usr/bin/env bash
# Cross-builds the Windows version on Debian: build-windows/lanshaji-gifts.exe, one statically
# linked executable with no DLL beside it, and its installer build-windows/lanshaji-gifts-setup.exe. Installs what it needs first (as root on a fresh
# machine): MinGW-w64 with the posix thread model, its zlib, and the source packages of libjpeg
# and libpng, which it builds for Windows.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  libtomlplusplus-dev cmake dpkg-dev nsis)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "build-windows: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
out=build-windows
bash scripts/build-windows-deps.sh "$out"
# toml++ is read from its headers alone, as the Linux build could.
mkdir -p "$out/deps/include"
cp -r /usr/include/toml++ "$out/deps/include/"
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=${WINDOWS_TESTS:-OFF} -DWINDOWS_DEPS="$PWD/$out/deps" \
  -DZLIB_LIBRARY_RELEASE=/usr/x86_64-w64-mingw32/lib/libz.a \
  ${WARNINGS_AS_ERRORS:+-DWARNINGS_AS_ERRORS=ON} >/dev/null
targets=(lanshaji-gifts lanshaji-request lanshaji-gifts-fatal screen-reader message-flood
  bare-window zoom)
# WINDOWS_TESTS=ON: the headless suite too (tests/windows/headless.sh runs it under Wine).
[ "${WINDOWS_TESTS:-OFF}" = ON ] && targets+=(platform_tests runtime_tests replay_sound)
cmake --build "$out" -j "$(nproc)" --target "${targets[@]}"
makensis -V2 -DEXE="$PWD/$out/lanshaji-gifts.exe" -DOUT="$PWD/$out/lanshaji-gifts-setup.exe" \
  packaging/windows/installer.nsi
echo "build-windows: $out/lanshaji-gifts.exe, $out/lanshaji-gifts-setup.exe"
