/*
 * Tells WAV from MIDI data by the tags at fixed offsets in its first bytes, never reading past the
 * data's end.
 */
#include "platform/sound/sound_player.h"

#include <cstring>

namespace platform {

SoundFormat SoundFormatOf(std::span<const uint8_t> data) {
  auto starts = [&](size_t at, const char* tag) {
    size_t n = std::strlen(tag);
    return data.size() >= at + n && std::memcmp(data.data() + at, tag, n) == 0;
  };
  if (starts(0, "RIFF") && starts(8, "WAVE")) return SoundFormat::kWav;
  if (starts(0, "MThd")) return SoundFormat::kMidi;
  return SoundFormat::kUnknown;
}

}  // namespace platform
