// A standard MIDI file as one stream of events in time order, the form a sequencer that is fed a
// stream plays (Windows' MIDI stream API): the channel messages and tempo changes of every track
// merged by time (a tie keeps the order of the tracks), each with the ticks since the event before
// it. What a stream does not carry (other meta events, system exclusive) is left out, and the
// piece ends with a no-operation at its last kept time, so that it lasts as long as the file says.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

struct MidiStreamEvent {
  enum Kind : uint8_t { kShortMessage = 0x00, kTempo = 0x01, kNop = 0x02 };
  uint32_t delta = 0;  // ticks since the event before
  Kind kind = kShortMessage;
  // A short message: status, then its data bytes, from the lowest byte up; a tempo: microseconds
  // per beat.
  uint32_t value = 0;
  friend bool operator==(const MidiStreamEvent&, const MidiStreamEvent&) = default;
};

struct MidiStream {
  uint32_t ticks_per_beat = 0;
  std::vector<MidiStreamEvent> events;
};

// For data that CheckMidi has found well formed; anything else gives what could be read.
MidiStream StreamOfMidi(std::span<const uint8_t> data);

}  // namespace platform
