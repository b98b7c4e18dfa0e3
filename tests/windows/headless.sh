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
# - SoundTest.AMidiSoundIsSynthesisedUntilTheWindowGoes: Wine has no MIDI synthesiser of its own
#   and the machine no MIDI device; what the player hands winmm is checked by WinmmPlayerTest.
# Sound goes through Wine's ALSA driver to ALSA's "file" device, which writes what the device
# plays to a file; SoundTest reads it back (LANSHAJI_SOUND_CAPTURE names it).
# Usage: headless.sh WINDOWS_BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/wine.sh"
BUILD=$(realpath "$1")
FUZZ=$(realpath "$(dirname "$0")/../fuzz")
wine_prefix "$BUILD/prefix" 96 classic
cd "$BUILD/tests"
status=0
left_out=LabelTest.AFontsWidthStretchesItsGlyphsAndItsEscapementTurnsTheLine
left_out+=:ScaledScreenTest.TextIsRenderedTwiceAsTallAndTheButtonsUnderlineTwiceAsThick
wine platform_tests.exe --gtest_brief=1 || status=1
wine runtime_tests.exe --gtest_brief=1 --gtest_filter=-"$left_out":SoundTest.* || status=1
# SoundTest: a process per test, each with a capture of its own (Wine's device goes on writing to
# the file after a sound is closed, for the rest of the process).
audio=$(mktemp -d)
trap 'rm -rf "$audio"' EXIT
for t in ARepeatedWavPlaysWhileTheWindowLivesAndStopsWithIt APlayOnceWavStopsByItself \
  SoundsThatDoNotStartLeaveTheWindowSilentAndWorking \
  RepeatedPiecesTheSequencerWouldLoopOnLeaveTheMixerFree; do
  echo "pcm.!default { type file; slave.pcm \"null\"; file \"$audio/$t.raw\"; format \"raw\" }" \
    >"$audio/.asoundrc"
  HOME=$audio LANSHAJI_SOUND_CAPTURE="Z:$audio/$t.raw" wine runtime_tests.exe --gtest_brief=1 \
    --gtest_filter="SoundTest.$t" || status=1
done
# The sound fuzzer's inputs through the Windows player, into ALSA's null device.
echo 'pcm.!default { type null }' >"$audio/.asoundrc"
HOME=$audio timeout 300 wine replay_sound.exe "Z:$FUZZ/corpus/sound" "Z:$FUZZ/regressions/sound" ||
  status=1
wineserver -w
exit "$status"
