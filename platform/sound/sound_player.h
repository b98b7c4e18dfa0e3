// Background sound: the player a platform plays windows' WAV and MIDI data with. One player per
// operating system (sdl/ on Linux), opened on the first sound, so that a program whose windows
// have no sound loads no audio library, opens no audio device and starts no audio thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

enum class SoundFormat { kUnknown, kWav, kMidi };
// By the data's first bytes: "RIFF" .. "WAVE", or "MThd".
SoundFormat SoundFormatOf(std::span<const uint8_t> data);

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Starts the sound `key` (any number that names it), once or repeated until Stop. False (and
  // why) for data that cannot be decoded. WAV sounds play side by side; MIDI has one sequencer:
  // a MIDI sound started while another plays replaces it.
  virtual bool Play(uint64_t key, std::span<const uint8_t> data, bool repeat, std::string* why) = 0;
  virtual void Stop(uint64_t key) = 0;
  virtual bool Playing(uint64_t key) const = 0;
};

}  // namespace platform
