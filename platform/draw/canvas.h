// The canvas: what a window paints with. It draws into the window's backing store, an Image at
// the device's resolution, so the pixels a test reads are the pixels the screen shows. Fills,
// edges, focus dots, pixel rules and pictures at natural size are drawn here; text and scaled
// pictures by the system's text engine.
#pragma once

#include <string_view>

#include "platform/base/geometry.h"
#include "platform/base/image.h"
#include "platform/draw/font.h"
#include "platform/draw/text_engine.h"

namespace platform {

// 3-D edges, each drawn as an outer and an inner one-pixel ring (thin kinds: outer only).
enum class Edge { kSunken, kRaised, kEtched, kThinSunken, kThinRaised };

class Canvas {
 public:
  // origin: where this window's (0, 0) lies on the image; clip: the part it may paint, in the
  // window's own coordinates. Both are logical pixels; the image is in device pixels of the
  // scale, and whatever is drawn is drawn at the device's resolution.
  Canvas(Image& image, Point origin, Rect clip, Scale scale, TextEngine& text);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  Rect clip() const { return target_.clip; }
  Scale scale() const { return target_.scale; }
  // How many device pixels r covers each way where it lies (at a fractional scale, rectangles
  // of one logical size may cover one device pixel more or less).
  Size DeviceSize(Rect r) const {
    const Rect d = target_.OnImage(r);
    return {d.w, d.h};
  }

  void FillRect(Rect r, Colour c);
  // The picture drawn into dest: at natural size when dest has the picture's size, else scaled.
  // On a scaled surface it is always scaled, smoothly unless kNearest is asked for.
  void DrawImage(const Image& image, Rect dest, Scaling scaling = Scaling::kSmooth);
  void DrawEdge(Rect r, Edge edge);
  void DrawFrame(Rect r, Colour c);  // a one-pixel rectangle outline
  void DrawFocusRect(Rect r);        // dotted, every other pixel
  // A push button's face in the system's look; false when the system has none beyond the
  // classic edges, which the caller then draws.
  bool DrawButtonFace(Rect r, ButtonFace face) {
    return !r.Intersect(target_.clip).Empty() && text_.DrawButtonFace(target_, r, face);
  }
  // The text is clipped to r, or to clip when one is given (for text drawn off its place).
  void DrawText(std::string_view utf8, Rect r, const Font& font, Colour c, TextFormat format,
                const Rect* clip = nullptr);

  // Direct pixel access at the device's resolution: r covers DeviceSize(r) device pixels, and
  // f(x, y) gives the colour of each that lies inside the clip, (x, y) counted from r's top-left
  // device pixel. A rule that works on whole pixels sees the device's.
  template <typename F>
  void FillPixels(Rect r, F&& f) {
    const Rect v = DeviceRect(r), all = target_.OnImage(r);
    for (int y = v.y; y < v.Bottom(); ++y) {
      uint32_t* row = target_.image->Row(y);
      for (int x = v.x; x < v.Right(); ++x) row[x] = OpaquePixel(f(x - all.x, y - all.y));
    }
  }

 private:
  // The device pixels of r (logical, the window's coordinates) that lie inside the clip and the
  // image, in the image's coordinates.
  Rect DeviceRect(Rect r) const;

  DrawTarget target_;
  TextEngine& text_;
};
MnemonicText StripMnemonics(std::string_view caption);

// The mnemonic character of a caption, upper-cased if a letter; 0 when it has none.
char32_t MnemonicOf(std::string_view caption);

}  // namespace platform
