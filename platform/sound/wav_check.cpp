#include "platform/sound/wav_check.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void PutLe32(uint8_t* p, size_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

std::string BoundWav(std::span<const uint8_t> data, std::vector<uint8_t>* bounded) {
  if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 ||
      std::memcmp(data.data() + 8, "WAVE", 4) != 0)
    return "no WAV header";
  bounded->assign(data.begin(), data.end());
  uint8_t* b = bounded->data();
  const size_t size = bounded->size();
  // The RIFF chunk holds the rest of the data, whatever its header says.
  const size_t riff = std::min<size_t>(size - 8, 0xFFFFFFFF);
  if (Le32(b + 4) > riff) PutLe32(b + 4, riff);
  bool format_seen = false;
  // A last chunk of odd length may lack its pad byte: pos may pass the end by one.
  for (size_t pos = 12; pos <= size && size - pos >= 8;) {
    const uint32_t claimed = Le32(b + pos + 4);
    const size_t there = size - pos - 8;
    if (claimed > there) PutLe32(b + pos + 4, there);
    const size_t length = std::min<size_t>(claimed, there);
    if (std::memcmp(b + pos, "fmt ", 4) == 0 && !format_seen) {
      if (length < 16) return "a format chunk of " + std::to_string(length) + " bytes";
      format_seen = true;
      const uint16_t channels = Le16(b + pos + 10);
      const uint32_t rate = Le32(b + pos + 12);
      if (channels < 1 || channels > kMaxWavChannels)
        return std::to_string(channels) + " channels (1 to " + std::to_string(kMaxWavChannels) +
               " are played)";
      if (rate < kMinWavRate || rate > kMaxWavRate)
        return "a sample rate of " + std::to_string(rate) + " Hz (" + std::to_string(kMinWavRate) +
               " to " + std::to_string(kMaxWavRate) + " are played)";
    }
    pos += 8 + length + (length & 1);  // chunks are padded to even lengths
  }
  if (!format_seen) return "no format chunk";
  return {};
}

}  // namespace platform
