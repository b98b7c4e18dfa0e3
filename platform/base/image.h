// Pixels: a decoded picture, or a window's backing store. Premultiplied ARGB32, row after row
// with no padding, the layout the backends present and cairo draws on.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/pixel_memory.h"

namespace platform {

// A picture's pixels, zeroed as they are made (see PixelAllocator).
using Pixels = std::vector<uint32_t, os::PixelAllocator<uint32_t>>;

struct Image {
  int width = 0;
  int height = 0;
  Pixels pixels;  // 0xAARRGGBB, premultiplied

  Image() = default;
  // Transparent; a window's backing store is made kShown.
  Image(int w, int h, os::PixelUse use = os::PixelUse::kOwn)
      : width(w), height(h), pixels(size_t(w) * size_t(h), Pixels::allocator_type(use)) {}
  bool Empty() const { return width <= 0 || height <= 0; }
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  uint32_t& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  const uint32_t* Row(int y) const { return pixels.data() + size_t(y) * size_t(width); }
  uint32_t* Row(int y) { return pixels.data() + size_t(y) * size_t(width); }
};

// Straight (not premultiplied) RGBA components to a premultiplied pixel.
inline uint32_t Premultiply(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  if (a != 255) {
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
  }
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// A premultiplied pixel over another: each channel is the source's plus what the source's
// coverage leaves of the destination's (x * a / 255 rounded to nearest, as compositing on 8-bit
// channels does it), saturated.
inline uint32_t CompositeOver(uint32_t src, uint32_t dst) {
  const uint32_t alpha = src >> 24;
  if (alpha == 255) return src;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t t = (dst >> shift & 0xFF) * (255 - alpha) + 0x80;
    const uint32_t c = (src >> shift & 0xFF) + (((t >> 8) + t) >> 8);
    out |= (c > 255 ? 255 : c) << shift;
  }
  return out;
}

// An opaque pixel of a 0x00BBGGRR colour.
inline uint32_t OpaquePixel(Colour c) {
  return 0xFF000000u | (uint32_t(Red(c)) << 16) | (uint32_t(Green(c)) << 8) | Blue(c);
}

}  // namespace platform
