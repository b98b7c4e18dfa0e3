// Sound data is judged before the decoders see it. MIDI: anything the synthesiser's sequencer
// could not read is refused with the place of the fault, and a piece is repeatable only when it
// lasts. WAV: no chunk may claim more than is there, and the format must be one real sound has.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/sound/midi_check.h"
#include "platform/sound/wav_check.h"
#include "tests/support/sound_files.h"

namespace {

using test::Bytes;

using test::Smf;

// Every track built here ends with this: a delta time of 0 and then the end-of-track meta event
// (0xFF 0x2F) with a length of 0.
const Bytes kEnd = {0, 0xFF, 0x2F, 0};
// Takes `a` by value, so the caller's bytes stay as they were, and returns it with `b` appended.
// Nesting calls chains more parts on, as in Then(Then(kNote, kEnd), ...).
Bytes Then(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// `n` notes, each struck after the longest pause a delta time can say (2^28 - 1 ticks).
Bytes LongestPauses(int n) {
  test::ByteWriter t;
  // 0xFF 0xFF 0xFF 0x7F is a four-byte variable-length delta: 7 bits per byte, with the top bit
  // set on each byte but the last, giving 2^28 - 1. It is followed by a note on (key 60, velocity
  // 100), so each event takes 7 bytes. Eight pauses add up to 2,147,483,640 ticks. The refusal
  // test expects the ninth event, at byte 8 × 7 = 56, to be the one reported as too long.
  for (int i = 0; i < n; ++i) t.Append(Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100});
  return t.Take();
}

// A note held for 96 ticks, with running status for its release (note on, velocity 0).
const Bytes kNote = {0, 0x90, 60, 100, 0x60, 60, 0};

// `lasts` is false for "struck and released at once" and for a pause before a track name or an
// empty system-exclusive event. It is true once a pause comes before an end of track or a lyric.
// So the time counted is only that up to events the sequencer keeps.
TEST(MidiCheckTest, WellFormedPiecesAreAcceptedAndTheirLengthIsKnown) {
  struct Case {
    const char* name;
    Bytes data;
    bool lasts;
  } cases[] = {
      {"a held note", Smf({Then(kNote, kEnd)}), true},
      {"format 0", Smf({Then(kNote, kEnd)}, 0), true},
      {"a tempo track and a note track",
       Smf({{0, 0xFF, 0x51, 3, 7, 0xA1, 0x20, 0, 0xFF, 0x2F, 0}, Then(kNote, kEnd)}), true},
      {"no end-of-track event", Smf({kNote}), true},
      {"bytes after the end-of-track event and after the last track",
       Then(Smf({Then(Then(kNote, kEnd), {1, 2, 3})}), {9, 9}), true},
      {"a note struck and released at once",
       Smf({{0, 0x90, 60, 100, 0, 0x80, 60, 0, 0, 0xFF, 0x2F, 0}}), false},
      {"only a pause before a track name, which the sequencer drops",
       Smf({{0x60, 0xFF, 0x03, 1, 'x'}}), false},
      {"only a pause before an empty system-exclusive event", Smf({{0x60, 0xF0, 0}}), false},
      {"a pause before the end of the track", Smf({{0x60, 0xFF, 0x2F, 0}}), true},
      {"a pause before a lyric", Smf({{0x60, 0xFF, 0x05, 1, 'a'}}), true},
  };
  // SCOPED_TRACE puts the case's name on any failure inside the loop, since the cases share one
  // body.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::MidiCheck check = platform::CheckMidi(c.data);
    EXPECT_EQ(check.fault, "");
    EXPECT_EQ(check.lasts, c.lasts);
  }
}

// The byte in "the event at byte N" counts from the start of the track's data, at the event's
// delta time. With running status after a meta event, the note on takes bytes 0–3 and the meta
// event bytes 4–7. The delta at 8 is therefore followed by 60 (0x3C), a data byte with no status
// before it.
TEST(MidiCheckTest, WhatTheSequencerCouldNotReadIsRefusedWithItsPlace) {
  Bytes long_track = Smf({Then(kNote, kEnd)});
  // Byte 21 is the low byte of the big-endian track length. It follows the 14-byte header, the
  // "MTrk" tag and the length's first three bytes, so adding 1 claims one byte more than the track
  // holds.
  long_track[21] += 1;  // the track's length one byte past the data
  Bytes short_header = Smf({Then(kNote, kEnd)});
  // This cuts the 14-byte header to 13. It fails the same way as a file holding only "MThd".
  short_header.resize(13);
  struct Case {
    const char* name;
    Bytes data;
    std::string fault;
  } cases[] = {
      {"a data byte and no running status", Smf({{0x2A, 0x00, 0x90, 60, 100}}),
       "track 1, the event at byte 0: a data byte 0x00 where an event should start"},
      {"running status after a meta event", Smf({{0, 0x90, 60, 100, 0, 0xFF, 0x01, 0, 0, 60, 0}}),
       "track 1, the event at byte 8: a data byte 0x3C where an event should start"},
      {"a system common message", Smf({{0, 0xF1, 1}}),
       "track 1, the event at byte 0: status 0xF1, which cannot start an event in a file"},
      {"an escaped system-exclusive event", Smf({{0, 0xF7, 1, 0}}),
       "track 1, the event at byte 0: status 0xF7, which cannot start an event in a file"},
      {"a delta time of five bytes", Smf({{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}}),
       "track 1, the event at byte 0: a delta time"},
      {"a delta time at the track's end", Smf({{0, 0x90, 60, 100, 0x60}}),
       "track 1, the event at byte 4: a delta time and no event"},
      {"a note cut short by the track's end", Smf({{0, 0x90, 60}}),
       "track 1, the event at byte 0: a channel message cut short"},
      {"a data byte of 0x80 or more", Smf({{0, 0x90, 60, 0x80}}),
       "track 1, the event at byte 0: a channel message with data byte 0x80"},
      {"a meta event longer than its track", Smf({{0, 0xFF, 0x01, 5, 'a'}}),
       "track 1, the event at byte 0: meta event 0x01 cut short"},
      {"an end of track with data", Smf({{0, 0xFF, 0x2F, 1, 0}}),
       "track 1, the event at byte 0: meta event 0x2F of length 1, not 0"},
      {"a tempo of two bytes", Smf({{0, 0xFF, 0x51, 2, 1, 1}}),
       "track 1, the event at byte 0: meta event 0x51 of length 2, not 3"},
      {"a tempo of zero", Smf({{0, 0xFF, 0x51, 3, 0, 0, 0}}),
       "track 1, the event at byte 0: a tempo of zero"},
      {"a time signature of three bytes", Smf({{0, 0xFF, 0x58, 3, 4, 2, 24}}),
       "track 1, the event at byte 0: meta event 0x58 of length 3, not 4"},
      {"ticks past the sequencer's count", Smf({LongestPauses(9)}),
       "track 1, the event at byte 56: the piece is too long"},
      {"the second track missing", Smf({Then(kNote, kEnd)}, 1, 96, 2), "track 2 is missing"},
      {"another kind of chunk before a track",
       Then(Smf({}, 1, 96, 1), {'X', 'Y', 'Z', 'W', 0, 0, 0, 0}), "track 1 is missing"},
      {"a track longer than the data", long_track, "track 1 runs past the end of the data"},
      {"no header", {'M', 'T', 'h', 'd'}, "no MIDI header"},
      {"a header cut short", short_header, "no MIDI header"},
      {"format 2", Smf({Then(kNote, kEnd)}, 2), "MIDI format 2 (only 0 and 1 are played)"},
      {"no tracks", Smf({}), "0 tracks (1 to 128 are played)"},
      {"129 tracks", Smf({Then(kNote, kEnd)}, 1, 96, 129), "129 tracks (1 to 128 are played)"},
      {"256 tracks", Smf({Then(kNote, kEnd)}, 1, 96, 256), "256 tracks (1 to 128 are played)"},
      {"SMPTE time", Smf({Then(kNote, kEnd)}, 1, 0xE728),
       "SMPTE time division (only ticks per beat are played)"},
      {"a division of zero", Smf({Then(kNote, kEnd)}, 1, 0),
       "a time division of zero ticks per beat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::CheckMidi(c.data).fault, c.fault);
  }
}

// A WAV file of 8-bit PCM: `frames` silent frames of `channels`, whose header claims `claimed`
// bytes (the real count when -1).
Bytes Wav(uint16_t channels, uint32_t rate, uint32_t frames, int64_t claimed = -1) {
  // Silence in 8-bit PCM is 0x80, because those samples are unsigned. Each frame holds one byte
  // per channel, and the size_t cast makes the product in size_t.
  return test::Wav(channels, rate, 8, Bytes(size_t(frames) * channels, 0x80), claimed);
}

Bytes FirstBytes(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

// Reads a little-endian 32-bit value. The top byte is cast to uint32_t before the shift by 24, so
// a byte of 0x80 or more does not shift into the sign bit of an int.
uint32_t Le32At(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(WavCheckTest, NoChunkClaimsMoreThanIsThere) {
  Bytes bounded;
  const Bytes whole = Wav(1, 8000, 100);
  EXPECT_EQ(platform::BoundWav(whole, &bounded), "");
  EXPECT_EQ(bounded, whole) << "a sound file that says the truth is played as it is";

  Bytes odd = Wav(1, 8000, 101);  // an odd data chunk last, without its pad byte
  EXPECT_EQ(platform::BoundWav(odd, &bounded), "");
  EXPECT_EQ(bounded, odd);

  // The header claims about 4 GiB against 100 data bytes. BoundWav keeps the file's length but
  // rewrites the sizes. The RIFF size becomes the file size less its 8-byte tag and size field.
  // The data chunk's size field sits at byte 40, after the 12-byte RIFF header, the 24-byte format
  // chunk and the "data" tag, and is set to the 100 bytes present.
  const Bytes cut = Wav(1, 8000, 100, 0xFFFFFF90);
  EXPECT_EQ(platform::BoundWav(cut, &bounded), "");
  EXPECT_EQ(bounded.size(), cut.size());
  EXPECT_EQ(Le32At(bounded, 4), cut.size() - 8) << "the RIFF chunk";
  EXPECT_EQ(Le32At(bounded, 40), 100u) << "the data chunk: what is there";
}

TEST(WavCheckTest, FormatsNoRealSoundHasAreRefused) {
  struct Case {
    const char* name;
    Bytes data;
    std::string fault;
  } cases[] = {
      {"a sample rate of 1 Hz", Wav(1, 1, 100),
       "a sample rate of 1 Hz (4000 to 192000 are played)"},
      {"a sample rate of 3999 Hz", Wav(1, 3999, 100),
       "a sample rate of 3999 Hz (4000 to 192000 are played)"},
      {"a sample rate of 192001 Hz", Wav(1, 192001, 100),
       "a sample rate of 192001 Hz (4000 to 192000 are played)"},
      {"no channels", Wav(0, 8000, 100), "0 channels (1 to 8 are played)"},
      {"nine channels", Wav(9, 8000, 100), "9 channels (1 to 8 are played)"},
      {"no format chunk", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'},
       "no format chunk"},
      {"a format chunk cut short", FirstBytes(Wav(1, 8000, 0), 30), "a format chunk of 10 bytes"},
      {"no WAV header", Bytes{'R', 'I', 'F', 'F'}, "no WAV header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bounded;
    EXPECT_EQ(platform::BoundWav(c.data, &bounded), c.fault);
  }
  // These two calls show that both range ends are accepted: 8 channels at 192000 Hz and 1 channel
  // at 4000 Hz.
  Bytes bounded;
  EXPECT_EQ(platform::BoundWav(Wav(8, 192000, 10), &bounded), "") << "the highest allowed";
  EXPECT_EQ(platform::BoundWav(Wav(1, 4000, 10), &bounded), "") << "the lowest allowed";
}

}  // namespace
