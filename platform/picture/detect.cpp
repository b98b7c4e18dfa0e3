/*
 * Chooses a picture's format from its leading bytes and hands the data to that format's decoder.
 * DetectPictureFormat tests the signatures in a fixed order and returns the first match.
 * DecodePicture switches on that result and gives nothing for an unknown format.
 */
#include <algorithm>
#include <cstring>

#include "platform/picture/decode.h"

namespace platform {
namespace {

// Data shorter than the signature never matches, so empty data comes out as kUnknown.
bool StartsWith(ByteSpan d, std::initializer_list<uint8_t> magic) {
  return d.size() >= magic.size() && std::equal(magic.begin(), magic.end(), d.begin());
}

}  // namespace

PictureFormat DetectPictureFormat(ByteSpan d) {
  if (StartsWith(d, {0xFF, 0xD8, 0xFF})) return PictureFormat::kJpeg;
  if (StartsWith(d, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return PictureFormat::kPng;
  if (StartsWith(d, {'B', 'M'})) return PictureFormat::kBmp;
  // Icon and cursor files share one directory: a zero reserved word, then a little-endian type of
  // 1 (icon) or 2 (cursor).
  if (StartsWith(d, {0, 0, 1, 0})) return PictureFormat::kIcon;
  if (StartsWith(d, {0, 0, 2, 0})) return PictureFormat::kCursor;
  if (StartsWith(d, {'G', 'I', 'F', '8'})) return PictureFormat::kGif;
  // PCX has no signature beyond its first byte, so the encoding byte at offset 2 must be 1 and the
  // whole 128-byte header must be there.
  if (d.size() >= 128 && d[0] == 0x0A && d[2] == 1) return PictureFormat::kPcx;
  return PictureFormat::kUnknown;
}

std::optional<Image> DecodePicture(ByteSpan d) {
  switch (DetectPictureFormat(d)) {
    case PictureFormat::kJpeg:
      return DecodeJpeg(d);
    case PictureFormat::kPng:
      return DecodePng(d);
    case PictureFormat::kBmp:
      return DecodeBmp(d);
    case PictureFormat::kIcon:
    case PictureFormat::kCursor: {
      std::vector<Image> images = DecodeIconImages(d);
      if (images.empty()) return std::nullopt;
      // Areas are compared in 64 bits. On a tie, max_element keeps the first, so the earliest
      // stored of the largest images wins.
      auto largest = std::max_element(images.begin(), images.end(), [](auto& a, auto& b) {
        return int64_t(a.width) * a.height < int64_t(b.width) * b.height;
      });
      return std::move(*largest);
    }
    case PictureFormat::kGif:
      return DecodeGif(d);
    case PictureFormat::kPcx:
      return DecodePcx(d);
    case PictureFormat::kUnknown:
      break;
  }
  return std::nullopt;
}

}  // namespace platform
