#!/usr/bin/env bash
# The headless suite built for Windows (the platform's core, controls, canvas, sound data and
# text conversion; the run time's lifecycle, forms, kinds, events, accessible tree and scaled
# screens) run under Wine, with GDI as the text engine and no theme (the tests hold buttons to the
# classic face). Two tests hold Pango's text to figures that GDI's hinting and Wine's stand-in
# faces do not meet, and are left out here:
# - LabelTest.AFontsWidthStretchesItsGlyphsAndItsEscapementTurnsTheLine: a record's width is
#   GDI's average character width, which Noto CJK (standing in for 宋体 under Wine) gives as a
#   full em, not SimSun's half: width 12 is its natural width there.
# - ScaledScreenTest.TextIsRenderedTwiceAsTallAndTheButtonsUnderlineTwiceAsThick: GDI hints
#   each size on its own, so text at twice the size is not twice as wide to a pixel.
# Usage: headless.sh WINDOWS_BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/wine.sh"
BUILD=$(realpath "$1")
wine_prefix "$BUILD/prefix" 96 classic
cd "$BUILD/tests"
status=0
wine platform_tests.exe --gtest_brief=1 || status=1
wine runtime_tests.exe --gtest_brief=1 \
  --gtest_filter=-LabelTest.AFontsWidthStretchesItsGlyphsAndItsEscapementTurnsTheLine:ScaledScreenTest.TextIsRenderedTwiceAsTallAndTheButtonsUnderlineTwiceAsThick ||
  status=1
wineserver -w
exit "$status"
