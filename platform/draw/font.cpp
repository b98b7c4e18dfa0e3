#include "platform/draw/font.h"

#include <algorithm>
#include <cstring>

#include "platform/draw/metrics.h"
#include "platform/system/system.h"

namespace platform {
namespace {

int32_t ReadI32(std::span<const uint8_t> b, size_t at) {
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                 uint32_t(b[at + 3]) << 24);
}

void WriteI32(uint8_t* out, int32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(uint32_t(v) >> (8 * i));
}

}  // namespace

std::optional<FontRecord> ParseFontRecord(std::span<const uint8_t> b) {
  if (b.size() != kFontRecordSize) return std::nullopt;
  FontRecord r;
  r.height = ReadI32(b, 0);
  r.width = ReadI32(b, 4);
  r.escapement = ReadI32(b, 8);
  r.orientation = ReadI32(b, 12);
  r.weight = ReadI32(b, 16);
  r.italic = b[20];
  r.underline = b[21];
  r.strike_out = b[22];
  r.char_set = b[23];
  r.out_precision = b[24];
  r.clip_precision = b[25];
  r.quality = b[26];
  r.pitch_and_family = b[27];
  const auto* face = reinterpret_cast<const char*>(b.data() + 28);
  r.face_cp936.assign(face, strnlen(face, kFaceNameSize));
  return r;
}

std::optional<std::array<uint8_t, kFontRecordSize>> EncodeFontRecord(const FontRecord& r) {
  if (r.face_cp936.size() >= kFaceNameSize) return std::nullopt;
  std::array<uint8_t, kFontRecordSize> out{};
  WriteI32(&out[0], r.height);
  WriteI32(&out[4], r.width);
  WriteI32(&out[8], r.escapement);
  WriteI32(&out[12], r.orientation);
  WriteI32(&out[16], r.weight);
  out[20] = r.italic;
  out[21] = r.underline;
  out[22] = r.strike_out;
  out[23] = r.char_set;
  out[24] = r.out_precision;
  out[25] = r.clip_precision;
  out[26] = r.quality;
  out[27] = r.pitch_and_family;
  std::memcpy(&out[28], r.face_cp936.data(), r.face_cp936.size());
  return out;
}

Font Font::DefaultGui() {
  Font f;
  f.pixel_height_ = kDefaultGuiFontPixels;
  return f;
}

Font Font::FromRecord(const FontRecord& record) {
  // Character set, precisions, quality and pitch are forced when a stored font is made; none of
  // them changes which face is picked, so only the remaining fields matter here.
  auto face = os::Cp936ToUtf8(record.face_cp936);
  if (!face) return DefaultGui();
  // In 64 bits: any stored height, INT32_MIN included, must be read without overflow.
  int64_t pixels = record.height < 0 ? -int64_t(record.height) : int64_t(record.height);
  // A positive height is a cell height: the character height is about 7/8 of it for CJK faces.
  if (record.height > 0) pixels = (pixels * 7 + 4) / 8;
  if (record.height == 0) pixels = kDefaultGuiFontPixels;
  if (pixels <= 0 || pixels > 4096) return DefaultGui();

  Font f;
  f.face_ = *face;
  f.weight_ = record.weight <= 0 ? 400 : std::min(record.weight, 1000);
  f.italic_ = record.italic != 0;
  f.underline_ = record.underline != 0;
  f.strike_out_ = record.strike_out != 0;
  f.pixel_height_ = int(pixels);
  // A width beyond any screen is no width a face can be drawn at: the face's own.
  if (record.width > 0 && record.width <= 4096) f.average_width_ = record.width;
  f.escapement_ = record.escapement % 3600;
  return f;
}

bool Font::SameFace(const Font& other) const {
  return face_ == other.face_ && pixel_height_ == other.pixel_height_ && weight_ == other.weight_ &&
         italic_ == other.italic_;
}

}  // namespace platform
