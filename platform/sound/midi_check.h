// Standard MIDI file data checked before the synthesiser's sequencer sees it. The sequencer parses
// a piece in the audio thread each time it (re)starts, holding the device's lock; when it is told
// to repeat a piece it cannot parse, or one whose events all fall at its first instant, it
// restarts the piece without end and every later call into the mixer waits forever. So a piece is
// played only when it is well formed by the stricter reading below, and repeated only when it
// lasts.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

struct MidiCheck {
  std::string fault;   // empty when the data is well formed; else what is wrong, and where
  bool lasts = false;  // some event the sequencer keeps falls after the first instant
};

MidiCheck CheckMidi(std::span<const uint8_t> data);

}  // namespace platform
