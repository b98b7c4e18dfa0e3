// WAV and standard MIDI files made byte by byte, for the tests of sound data and of playing it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;

// Appends little- and big-endian numbers and tags. Byte by byte on purpose: GCC 12 at -O3 sees
// out-of-bounds copies in inlined vector inserts of short initializer lists that are not there.
class ByteWriter {
 public:
  ByteWriter& Tag(std::string_view tag) {
    for (char c : tag) bytes_.push_back(uint8_t(c));
    return *this;
  }
  ByteWriter& U8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  ByteWriter& Le16(uint16_t v) { return Le(v, 2); }
  ByteWriter& Le32(uint32_t v) { return Le(v, 4); }
  ByteWriter& Be16(uint16_t v) { return Be(v, 2); }
  ByteWriter& Be32(uint32_t v) { return Be(v, 4); }
  ByteWriter& Append(std::span<const uint8_t> more) {
    for (uint8_t b : more) bytes_.push_back(b);
    return *this;
  }
  ByteWriter& Fill(size_t n, uint8_t v) {
    bytes_.resize(bytes_.size() + n, v);
    return *this;
  }
  Bytes Take() { return std::move(bytes_); }

 private:
  ByteWriter& Le(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  ByteWriter& Be(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bytes_.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Bytes bytes_;
};

// A PCM WAV file: a format chunk and a data chunk holding `samples`, whose header claims
// `claimed` bytes (the real count when -1).
inline Bytes Wav(uint16_t channels, uint32_t rate, uint16_t bits, std::span<const uint8_t> samples,
                 int64_t claimed = -1) {
  const uint32_t size = uint32_t(samples.size());
  const uint16_t block = uint16_t(channels * bits / 8);
  return ByteWriter()
      .Tag("RIFF")
      .Le32(claimed < 0 ? 36 + size : 0xFFFFFFFF)
      .Tag("WAVEfmt ")
      .Le32(16)
      .Le16(1)  // PCM
      .Le16(channels)
      .Le32(rate)
      .Le32(rate * block)
      .Le16(block)
      .Le16(bits)
      .Tag("data")
      .Le32(claimed < 0 ? size : uint32_t(claimed))
      .Append(samples)
      .Take();
}

// A standard MIDI file of the given header fields and track bodies, each in an "MTrk" chunk
// (the header's track count is the real one when track_count is -1).
inline Bytes Smf(std::initializer_list<Bytes> tracks, unsigned format = 1, unsigned division = 96,
                 int track_count = -1) {
  ByteWriter w;
  w.Tag("MThd").Be32(6).Be16(uint16_t(format));
  w.Be16(uint16_t(track_count < 0 ? tracks.size() : unsigned(track_count)));
  w.Be16(uint16_t(division));
  for (const Bytes& t : tracks) w.Tag("MTrk").Be32(uint32_t(t.size())).Append(t);
  return w.Take();
}

}  // namespace test
