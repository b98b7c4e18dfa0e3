#!/usr/bin/env bash
# Builds the libraries the Windows version links that Debian has no MinGW build of, from
# Debian's own source packages: libjpeg-turbo (the same decoder as on Linux, so the main picture
# has the same pixels) and libpng (over Debian's MinGW zlib). Static, into $1/deps; skipped when
# already there.
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")
out=$(realpath -m "${1:-build-windows}")/deps
[ -f "$out/lib/libjpeg.a" ] && [ -f "$out/lib/libpng16.a" ] && exit 0
src=$(realpath -m "${1:-build-windows}")/src
mkdir -p "$src" "$out"
if ! apt-cache showsrc libjpeg-turbo >/dev/null 2>&1; then
  # Source packages come from the same mirror and release as the binary ones.
  mirror=$(cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null |
    sed -n 's|^URIs: *\(https\?://[^ ]*debian\)/\?$|\1|p; s|^deb \(https\?://[^ ]*debian\)/\? .*|\1|p' |
    head -1 || true)
  cat >/etc/apt/sources.list.d/lanshaji-src.sources <<SOURCES
Types: deb-src
URIs: ${mirror:-http://deb.debian.org/debian}
Suites: $(. /etc/os-release && echo "$VERSION_CODENAME")
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  apt-get update -qq
fi
cd "$src"
for p in libjpeg-turbo libpng1.6; do
  ls -d "$p"*/ >/dev/null 2>&1 || apt-get source -qq "$p" >/dev/null 2>&1
done
toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$out")
cmake -S "$(ls -d libjpeg-turbo-*/ | head -1)" -B jpeg-build "${toolchain[@]}" -DENABLE_SHARED=OFF \
  -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF >/dev/null
cmake --build jpeg-build -j "$(nproc)" >/dev/null
cmake --install jpeg-build >/dev/null
cmake -S "$(ls -d libpng1.6-*/ | head -1)" -B png-build "${toolchain[@]}" -DPNG_SHARED=OFF \
  -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF >/dev/null
cmake --build png-build -j "$(nproc)" >/dev/null
cmake --install png-build >/dev/null
