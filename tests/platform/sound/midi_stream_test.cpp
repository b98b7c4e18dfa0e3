// A standard MIDI file becomes the stream a stream-fed sequencer plays, event by event.
#include "platform/sound/midi_stream.h"

#include <gtest/gtest.h>

#include "platform/sound/midi_check.h"
#include "tests/support/sound_files.h"

namespace {

using platform::MidiStreamEvent;
using platform::StreamOfMidi;
using test::Bytes;
using test::Smf;
constexpr auto kShort = MidiStreamEvent::kShortMessage;
constexpr auto kTempo = MidiStreamEvent::kTempo;
constexpr auto kNop = MidiStreamEvent::kNop;

TEST(MidiStreamTest, TracksAreMergedByTimeWithTheirDeltas) {
  // Track 1: a tempo and a text at 0, the end at 200. Track 2: a note on at 0, a program change
  // and another note at 96, a system-exclusive event at 100, the first note off (a velocity of 0)
  // at 150, the end at 150.
  const Bytes piece =
      Smf({{0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0xFF, 0x01, 1, 'x', 0x81, 0x48, 0xFF, 0x2F, 0},
           {0,    0x90, 60,   100,  0x60, 0xC1, 5,  0, 0x91, 64,   90,   4,
            0xF0, 2,    0x7E, 0xF7, 50,   0x90, 60, 0, 0,    0xFF, 0x2F, 0}},
          1, 96);
  ASSERT_EQ(platform::CheckMidi(piece).fault, "");
  const platform::MidiStream s = StreamOfMidi(piece);
  EXPECT_EQ(s.ticks_per_beat, 96u);
  const std::vector<MidiStreamEvent> want = {
      {0, kTempo, 500000},  // 0x07A120 microseconds per beat, from track 1 first
      {0, kShort, 0x90 | 60 << 8 | 100 << 16},
      {96, kShort, 0xC1 | 5 << 8},  // one data byte
      {0, kShort, 0x91 | 64 << 8 | 90 << 16},
      {54, kShort, 0x90 | 60 << 8},  // at 150
      {50, kNop, 0},                 // track 1 ends at 200: the piece lasts that long
  };
  EXPECT_EQ(s.events, want);
}

TEST(MidiStreamTest, APieceThatTakesNoTimeEndsAtOnce) {
  const platform::MidiStream s = StreamOfMidi(Smf({{0, 0x90, 60, 100, 0, 0xFF, 0x2F, 0}}, 0, 480));
  EXPECT_EQ(s.ticks_per_beat, 480u);
  const std::vector<MidiStreamEvent> want = {{0, kShort, 0x90 | 60 << 8 | 100 << 16}, {0, kNop, 0}};
  EXPECT_EQ(s.events, want);
}

}  // namespace
