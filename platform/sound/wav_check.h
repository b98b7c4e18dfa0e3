// WAV data made safe to decode. The decoder allocates what each chunk's header claims before it
// reads it, and converts the whole sound to the device's format (16-bit stereo at 44.1 kHz) at
// once: a header claiming four gigabytes, or a sample rate of a few hertz stretched to the
// device's, would cost memory out of all proportion to the file. So the last chunk is cut to
// the bytes really there (a file cut short still plays what it has), and the format must have a
// sample rate and channel count that real sound has.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Lowest and highest sample rates played, in hertz: the expansion to the device's rate stays
// within a factor of about 45 of the file's size.
constexpr uint32_t kMinWavRate = 4000;
constexpr uint32_t kMaxWavRate = 192000;
constexpr uint16_t kMaxWavChannels = 8;

// The fault, or empty and *bounded holding the data with no chunk claiming more than is there.
std::string BoundWav(std::span<const uint8_t> data, std::vector<uint8_t>* bounded);

}  // namespace platform
