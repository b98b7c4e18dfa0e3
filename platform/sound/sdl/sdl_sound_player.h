// Background sound on Linux: WAV and MIDI data held in memory, played through SDL_mixer (MIDI
// through FluidSynth and the system's General MIDI sound font). The libraries are opened with
// os::Library when the first sound is played, so a program whose windows have no sound never loads
// them, opens no audio device and starts no audio thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/sound/sound_player.h"

namespace platform {

class SdlSoundPlayer final : public SoundPlayer {
 public:
  // Opens the libraries and the default audio device; nothing (and why) when either fails.
  static std::unique_ptr<SdlSoundPlayer> Open(std::string* why);
  ~SdlSoundPlayer() override;
  SdlSoundPlayer(const SdlSoundPlayer&) = delete;
  SdlSoundPlayer& operator=(const SdlSoundPlayer&) = delete;

  // Starts the sound `key` (any number that names it), once or repeated until Stop. False (and
  // why) for data that cannot be decoded. WAV sounds play side by side; MIDI has one sequencer:
  // a MIDI sound started while another plays replaces it.
  bool Play(uint64_t key, std::span<const uint8_t> data, bool repeat, std::string* why) override;
  void Stop(uint64_t key) override;
  bool Playing(uint64_t key) const override;

 private:
  struct Library;
  struct Sound;
  explicit SdlSoundPlayer(std::unique_ptr<Library> lib);
  std::unique_ptr<Library> lib_;
  std::map<uint64_t, std::unique_ptr<Sound>> sounds_;
};

}  // namespace platform
