#include "platform/core/window_sounds.h"

#include "platform/system/system.h"

namespace platform {

void WindowSounds::StartSound(WindowId top, std::span<const uint8_t> data, bool repeat) {
  if (!table_.IsTopLevel(top) || data.empty() || failed_) return;
  std::string why;
  if (!player_) {
    if (open_)
      player_ = open_(&why);
    else
      why = "this system has no sound player";
  }
  if (player_ && player_->Play(top, data, repeat, &why)) return;
  // No device: silent from here on, as another window's sound would fail the same way. Said
  // once, whatever the failure.
  if (!player_) failed_ = true;
  if (!said_) os::Diagnose("no background sound: %s", why.c_str());
  said_ = true;
}

}  // namespace platform
