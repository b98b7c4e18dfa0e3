// The text engine on Windows: GDI draws the text (the form's font record is the LOGFONT GDI
// takes) and the scaled pictures (halftone, or colour-on-colour for nearest), on a DIB section
// holding the part of the canvas's Image it draws on; and push buttons in the visual style.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/draw/text_engine.h"

namespace platform {

class VisualStyle;
struct PartBitmap;

class GdiTextEngine final : public TextEngine {
 public:
  GdiTextEngine();
  ~GdiTextEngine() override;
  GdiTextEngine(const GdiTextEngine&) = delete;
  GdiTextEngine& operator=(const GdiTextEngine&) = delete;

  void Prepare(std::vector<Font> fonts) override;
  void DrawText(const DrawTarget& target, const MnemonicText& text, Rect r, const Font& font,
                Colour c, TextFormat format, Rect text_clip) override;
  void DrawScaledImage(const DrawTarget& target, const Image& image, Rect dest,
                       Scaling scaling) override;
  bool DrawButtonFace(const DrawTarget& target, Rect r, ButtonFace face) override;

 private:
  // The GDI font of a font at a scale, made once.
  void* FontFor(const Font& font, Scale scale);
  // The face a font names, the default GUI font's when it names none.
  static std::wstring NamedFace(const Font& font);
  // Selects the font into the engine's device context, in a face that draws the Chinese
  // characters (checked on each face's first draw); returns what was selected before.
  void* SelectFont(const Font& font, Scale scale);
  using Key = std::tuple<std::string, int, int, int, bool, bool, bool, int, int>;
  std::map<Key, void*> fonts_;
  // The face each font's face (as the form names it, empty for the GUI font's) draws in once
  // drawn: itself, or one with the Chinese characters it lacks. Keyed as the fonts are, so that
  // a draw finds it without converting the name.
  std::map<std::string, std::wstring> chinese_faces_;
  bool said_fonts_missing_ = false;
  void* dc_;                                 // a memory device context the drawing is done in
  std::unique_ptr<PartBitmap> part_bitmap_;  // what it draws on
  std::unique_ptr<VisualStyle> style_;
};

}  // namespace platform
