#include "platform/draw/text_engine.h"

#include <algorithm>

namespace platform {

void TextEngine::WarmUp(const std::vector<FontText>& texts, Scale scale) {
  // Both systems render a glyph the first time a font draws it (through FreeType: under Wine a
  // millisecond for a line of Chinese characters). Each text goes in pieces of a few characters
  // over one small image: which glyphs are drawn is what counts, not where.
  constexpr int kPiece = 8;  // characters
  int em = 0;
  for (const FontText& t : texts) em = std::max(em, t.font.pixel_height());
  em = std::min(em, 256);  // a larger font's glyphs are rendered in part: the image stays small
  const Rect box{0, 0, em * (kPiece + 1), em * 2};
  const Rect device = scale.ToDevice(box);
  Image scratch(device.w, device.h);
  const DrawTarget target{&scratch, {0, 0}, box, scale};
  const TextFormat format{.h = HAlign::kLeft, .v = VAlign::kCenter, .mnemonics = false};
  for (const FontText& t : texts) {
    size_t begin = 0;
    while (begin < t.text.size()) {
      size_t end = begin;
      for (int n = 0; end < t.text.size(); ++end)
        if ((uint8_t(t.text[end]) & 0xC0) != 0x80 && n++ == kPiece) break;
      DrawText(target, {t.text.substr(begin, end - begin)}, box, t.font, 0xFF000000u, format, box);
      begin = end;
    }
  }
}

}  // namespace platform
