// Fonts: the 60-byte font record the form descriptions store, and the font it makes: a plain
// value (face, size, weight, style, lines, width and angle) that the system's text engine turns
// into one of its own faces when it draws.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace platform {

constexpr size_t kFontRecordSize = 60;
constexpr size_t kFaceNameSize = 32;

// The fields of a font record; the face name is kept as stored, in code page 936.
struct FontRecord {
  int32_t height = 0;  // negative: character height in pixels; positive: cell height
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 400;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strike_out = 0;
  uint8_t char_set = 1;
  uint8_t out_precision = 0;
  uint8_t clip_precision = 0;
  uint8_t quality = 2;
  uint8_t pitch_and_family = 0;
  std::string face_cp936;
  friend bool operator==(const FontRecord&, const FontRecord&) = default;
};

// Nothing unless the bytes are exactly one record; the face name stops at its first NUL.
std::optional<FontRecord> ParseFontRecord(std::span<const uint8_t> bytes);
// Nothing when the face name does not fit its 32 bytes with the terminating NUL.
std::optional<std::array<uint8_t, kFontRecordSize>> EncodeFontRecord(const FontRecord& record);

// A font as the text engines take it. Cheap to copy.
class Font {
 public:
  // The default GUI font: the system's GUI face (an empty face name) at 12 pixels.
  static Font DefaultGui();
  // A font made from a record, with character set, precisions, quality and pitch forced as the
  // platform makes every stored font; the default GUI font when the record cannot be made.
  static Font FromRecord(const FontRecord& record);

  // The face name in UTF-8 as the record gives it; empty for the system's GUI face.
  const std::string& face() const { return face_; }
  int weight() const { return weight_; }  // 1 to 1000, 400 regular
  bool italic() const { return italic_; }
  bool underline() const { return underline_; }
  bool strike_out() const { return strike_out_; }
  int pixel_height() const { return pixel_height_; }
  // The record's average character width in pixels (0: the face's own) and the angle of the
  // text's baseline in tenths of a degree, counter-clockwise.
  int average_width() const { return average_width_; }
  int escapement() const { return escapement_; }
  // Whether two fonts draw the same glyphs (family, style, weight and size; lines and angle
  // apart): one of them is enough to load ahead.
  bool SameFace(const Font& other) const;

 private:
  std::string face_;
  int weight_ = 400;
  bool italic_ = false;
  bool underline_ = false;
  bool strike_out_ = false;
  int pixel_height_ = 0;
  int average_width_ = 0;
  int escapement_ = 0;
};

}  // namespace platform
