// The text engine: what drawing needs from the system's fonts. It lays out and draws text
// (faces, measuring, wrapping, the mnemonic underline) and draws pictures scaled, on the
// canvas's Image. One engine per operating system, chosen with the backend (backends/).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/image.h"
#include "platform/base/scale.h"
#include "platform/draw/font.h"

namespace platform {

enum class Scaling { kSmooth, kNearest };

enum class HAlign { kLeft, kCenter, kRight };
enum class VAlign { kTop, kCenter, kBottom };

struct TextFormat {
  HAlign h = HAlign::kLeft;
  VAlign v = VAlign::kCenter;
  bool word_wrap = false;  // lines broken at word boundaries, the block placed by v
  bool mnemonics = true;   // "&x" underlines x, "&&" draws one "&"
};

// Where a canvas draws: its Image (device pixels), the window's origin on it and the part the
// window may paint (logical pixels, in the window's own coordinates), and the scale between.
struct DrawTarget {
  Image* image = nullptr;
  Point origin;
  Rect clip;
  Scale scale;

  // The device pixels of a rectangle of the window, in the image's coordinates.
  Rect OnImage(Rect r) const { return scale.ToDevice(r.Translated(origin.x, origin.y)); }
};

// A text and the font it is drawn in.
struct FontText {
  Font font;
  std::string text;
};

// How a push button's face is drawn.
enum class ButtonFace { kNormal, kPressed, kDisabled, kDefault };

// Text without mnemonic markers, and the byte range of the one to underline (or -1).
struct MnemonicText {
  std::string text;
  int underline_begin = -1;
  int underline_end = -1;
};

class TextEngine {
 public:
  virtual ~TextEngine() = default;
  // Sets up the faces these fonts draw with ahead of the first text, on a thread of its own
  // where it can. Only the first call counts; the first text drawn waits for it.
  virtual void Prepare(std::vector<Font> fonts) = 0;
  // Waits until what Prepare started has finished: a program that ends without drawing (no
  // display) leaves no thread running into its exit.
  virtual void FinishPreparing() {}
  // Draws these texts once where nobody sees them, so that the engine has their glyphs when a
  // window first shows them: the system renders each glyph on its first use.
  virtual void WarmUp(const std::vector<FontText>& texts, Scale scale);
  // The text placed in r by the format (r's vertical centre is the em box's), in colour c,
  // clipped to text_clip (logical, the window's coordinates) and the target's clip.
  virtual void DrawText(const DrawTarget& target, const MnemonicText& text, Rect r,
                        const Font& font, Colour c, TextFormat format, Rect text_clip) = 0;
  // The picture scaled into dest (logical), composited over what is there.
  virtual void DrawScaledImage(const DrawTarget& target, const Image& image, Rect dest,
                               Scaling scaling) = 0;
  // A push button's face in r (logical) in the system's own look, where the system has one that
  // differs from the classic 3-D edges (a visual style); false when it has none, and the caller
  // draws the classic face.
  virtual bool DrawButtonFace(const DrawTarget&, Rect, ButtonFace) { return false; }
};

}  // namespace platform
