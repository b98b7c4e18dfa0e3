#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test: headless, end-to-end under Xvfb and
# openbox, stress and faults; the Windows build cross-built and its journey under Wine; then the
# whole suite a second time in a clang build with the
# address and undefined-behaviour sanitizers (leaks count as failures), and the fuzzers in that
# build, each for a fixed number of inputs from a fixed seed; then the headless tests in a build
# with the thread sanitizer (the program starts two helper threads). QUICK=1 stops after the
# first pass.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
jobs=$(nproc)
# When each phase ended: the whole run is to stay within 30 minutes on a 2-core machine.
phase() { echo "== $1: done after $((SECONDS / 60)) min $((SECONDS % 60)) s"; }
# Every source file as clang-format writes it.
clang-format --dry-run --Werror $(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h')
# The platform's shared parts use the C++ standard library only.
bash scripts/check-portable.sh
# Every project file a comment names is in the tree.
bash scripts/check-comments.sh

# Warnings are errors here (a user's build never fails on one). The Linux build also runs the
# Windows build's tests under Wine (labelled wine), once that is built.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DWARNINGS_AS_ERRORS=ON \
  -DWINDOWS_BUILD="$PWD/build-windows" >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j 3 -LE wine)
phase "the first pass"

# The Windows build, cross-built, and under Wine: its icon and its imports (nothing Windows 7 SP1
# lacks), the headless suite (sound into a capture), the user's journey on Windows 7 and on 10, a
# Chinese system, a system without the Chinese fonts, activation redirected under openbox and
# xfwm4, 150 %, the button's look with and without a theme, a screen reader's view, message
# floods, the installer and a fatal start (tests/CMakeLists.txt).
WARNINGS_AS_ERRORS=1 WINDOWS_TESTS=ON bash scripts/build-windows.sh
(cd build && ctest --output-on-failure -L wine)
phase "the Windows build and Wine"

if [ "${QUICK:-0}" != 1 ]; then
  # The optimised build users make (GCC at -O3 sees more than at -O2), built once: what a user
  # builds, without the tests.
  cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DWARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build build-release -j "$jobs"
  phase "the release build"
  CC=clang CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON -DFUZZ=ON -DWARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build build-sanitize -j "$jobs"
  # The X11 stress and the floods measure memory, which means nothing under the sanitizers (their
  # quarantine keeps what is freed), and hold clicks to ten seconds under a flood, which the
  # sanitizers' slowdown does not meet; the headless stress runs here for its leak check.
  (cd build-sanitize && ctest --output-on-failure -j 3 -E '^stress\.(x11|flood|events)$')
  phase "the sanitizer pass"
  bash scripts/fuzz.sh
  phase "the fuzzers"
  CC=clang CXX=clang++ cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE_THREAD=ON -DWARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build build-tsan -j "$jobs"
  (cd build-tsan && TSAN_OPTIONS="suppressions=$PWD/../tests/tsan.supp halt_on_error=1" \
    ctest --output-on-failure -j 3 -LE e2e)
  phase "the thread-sanitizer pass"
fi
