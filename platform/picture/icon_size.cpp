/*
 * Picks one of the images in an icon file for a requested square size and returns it at exactly
 * that size. The smallest image whose longer side reaches the request wins; if none reaches it,
 * the largest wins. An exact size-by-size match is returned as it is; anything else is
 * area-averaged by ScaleImage.
 */
#include "platform/picture/decode.h"

namespace platform {
namespace {

// Area-averaging scale in premultiplied space (which keeps transparent edges clean); used for
// icons only, where the result is small.
Image ScaleImage(const Image& src, int size) {
  Image out(size, size);
  for (int y = 0; y < size; ++y) {
    // Example: a height of 48 scaled to 32 gives output row 0 from source rows 0 to 1 and output
    // row 1 from rows 1 to 3. The max keeps at least one source row when scaling up.
    int y0 = y * src.height / size, y1 = std::max(y0 + 1, (y + 1) * src.height / size);
    for (int x = 0; x < size; ++x) {
      int x0 = x * src.width / size, x1 = std::max(x0 + 1, (x + 1) * src.width / size);
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          uint32_t p = src.At(sx, sy);
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
      uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
      uint32_t p = 0;
      // Adding n / 2 rounds each channel's average to the nearest value instead of down.
      for (int c = 0; c < 4; ++c) p |= uint32_t((sum[c] + n / 2) / n) << (8 * c);
      out.At(x, y) = p;
    }
  }
  return out;
}

}  // namespace

std::optional<Image> IconImageForSize(ByteSpan data, int size) {
  std::vector<Image> images = DecodeIconImages(data);
  if (images.empty() || size <= 0) return std::nullopt;
  const Image* best = nullptr;
  for (const Image& i : images) {
    int side = std::max(i.width, i.height);
    int best_side = best ? std::max(best->width, best->height) : 0;
    bool fits = side >= size, best_fits = best_side >= size;
    // The first image is always taken. After that, a fitting image beats a non-fitting one or a
    // larger fitting one, and among non-fitting images the larger wins.
    if (!best || (fits && (!best_fits || side < best_side)) ||
        (!fits && !best_fits && side > best_side))
      best = &i;
  }
  if (best->width == size && best->height == size) return *best;
  return ScaleImage(*best, size);
}

}  // namespace platform
