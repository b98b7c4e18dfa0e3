// The text engine on Linux: Pango lays out and shapes the text, cairo draws it and the scaled
// pictures on the canvas's Image, fontconfig finds the faces (set up as text_setup.h says).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/draw/text_engine.h"

typedef struct _PangoFontDescription PangoFontDescription;

namespace platform {

// The installed family that draws a face name given in UTF-8: the Chinese system faces map to
// the Noto CJK faces; an empty name (the system's GUI face) gives Noto Sans CJK SC.
std::string FamilyForFace(std::string_view face_utf8);

// The Pango description of a font: its family, absolute pixel size, weight and style.
std::unique_ptr<PangoFontDescription, void (*)(PangoFontDescription*)> DescriptionOf(
    const Font& font);

class PangoTextEngine final : public TextEngine {
 public:
  void Prepare(std::vector<Font> fonts) override;
  void FinishPreparing() override;
  // Draws the texts still to come, then gives back the font files' pages (see WarmUp's body).
  void WarmUp(const std::vector<FontText>& texts, Scale scale) override;
  void DrawText(const DrawTarget& target, const MnemonicText& text, Rect r, const Font& font,
                Colour c, TextFormat format, Rect text_clip) override;
  void DrawScaledImage(const DrawTarget& target, const Image& image, Rect dest,
                       Scaling scaling) override;
};

}  // namespace platform
