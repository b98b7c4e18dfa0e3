// Background sound on Windows through winmm: WAV data through waveOut (through the wave mapper,
// so the system converts any format it has a codec for, and loops a repeated sound itself), MIDI
// through the MIDI stream API on the MIDI mapper, fed the stream made from the checked file.
// Nothing is loaded or started before the first sound; the player starts no thread of its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "platform/sound/sound_player.h"
#include "platform/sound/winmm/winmm_api.h"

namespace platform {

class WinmmSoundPlayer final : public SoundPlayer {
 public:
  // Loads winmm.dll; nothing (and why) when it cannot.
  static std::unique_ptr<WinmmSoundPlayer> Open(std::string* why);
  explicit WinmmSoundPlayer(WinmmApi api);
  ~WinmmSoundPlayer() override;
  WinmmSoundPlayer(const WinmmSoundPlayer&) = delete;
  WinmmSoundPlayer& operator=(const WinmmSoundPlayer&) = delete;

  bool Play(uint64_t key, std::span<const uint8_t> data, bool repeat, std::string* why) override;
  void Stop(uint64_t key) override;
  bool Playing(uint64_t key) const override;

  // A MIDI stream's buffer has been played (MM_MOM_DONE, posted to the player's window): a
  // repeated piece is queued again when its last buffer is done.
  void OnMidiDone(HMIDISTRM stream, MIDIHDR* header);

 private:
  struct Sound;
  bool PlayWav(Sound& sound, std::span<const uint8_t> data, bool repeat, std::string* why);
  bool PlayMidi(Sound& sound, std::span<const uint8_t> data, bool repeat, std::string* why);
  HWND CallbackWindow();

  WinmmApi api_;
  HWND window_ = nullptr;  // receives the MIDI streams' notifications; made with the first
  // Why the MIDI mapper could not be opened, once it could not: it is not tried again (a device
  // missing now does not come later, and Wine's winmm crashes opening it a second time after a
  // failure).
  std::string midi_failure_;
  std::map<uint64_t, std::unique_ptr<Sound>> sounds_;
};

}  // namespace platform
