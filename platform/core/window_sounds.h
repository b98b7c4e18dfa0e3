// Background sound of top-level windows, through the system's sound player, opened on the first
// sound.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/core/window_table.h"
#include "platform/sound/sound_player.h"

namespace platform {

class WindowSounds {
 public:
  using Opener = std::function<std::unique_ptr<SoundPlayer>(std::string* why)>;
  WindowSounds(const WindowTable& table, Opener open) : table_(table), open_(std::move(open)) {}

  // Background sound of a top-level window: WAV or MIDI data, played once or repeated until
  // StopSound or the window's end. The audio libraries are loaded on the first sound. Without an
  // audio device, or with data that cannot be decoded, the window stays silent and one line on
  // standard error (the first time only) says why.
  void StartSound(WindowId top, std::span<const uint8_t> data, bool repeat);
  void StopSound(WindowId top) {
    if (player_) player_->Stop(top);
  }
  bool SoundPlaying(WindowId top) const { return player_ && player_->Playing(top); }

 private:
  const WindowTable& table_;
  Opener open_;
  std::unique_ptr<SoundPlayer> player_;
  bool failed_ = false;  // no device: none is tried again
  bool said_ = false;    // a failure has been said on standard error
};

}  // namespace platform
