// The canvas: what a window paints with. It draws into the window's backing store (a cairo
// image surface), so the pixels a test reads are the pixels the screen shows.
#pragma once

#include <string_view>

#include "platform/core/geometry.h"
#include "platform/core/image.h"
#include "platform/draw/font.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

enum class Scaling { kSmooth, kNearest };

// 3-D edges, each drawn as an outer and an inner one-pixel ring (thin kinds: outer only).
enum class Edge { kSunken, kRaised, kEtched, kThinSunken, kThinRaised };

enum class HAlign { kLeft, kCenter, kRight };
enum class VAlign { kTop, kCenter, kBottom };

struct TextFormat {
  HAlign h = HAlign::kLeft;
  VAlign v = VAlign::kCenter;
  bool word_wrap = false;  // lines broken at word boundaries, the block placed by v
  bool mnemonics = true;   // "&x" underlines x, "&&" draws one "&"
};

class Canvas {
 public:
  // origin: where this window's (0, 0) lies on the surface; clip: the part it may paint, in the
  // window's own coordinates. Both are logical pixels; the surface has `scale` device pixels to
  // each of them each way, and whatever is drawn is drawn at the device's resolution.
  Canvas(cairo_surface_t* surface, Point origin, Rect clip, int scale = 1);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  Rect clip() const { return clip_; }
  int scale() const { return scale_; }

  void FillRect(Rect r, Colour c);
  // The picture drawn into dest: at natural size when dest has the picture's size, else scaled.
  // On a scaled surface it is always scaled, smoothly unless kNearest is asked for.
  void DrawImage(const Image& image, Rect dest, Scaling scaling = Scaling::kSmooth);
  void DrawEdge(Rect r, Edge edge);
  void DrawFrame(Rect r, Colour c);  // a one-pixel rectangle outline
  void DrawFocusRect(Rect r);        // dotted, every other pixel
  // The text is clipped to r, or to clip when one is given (for text drawn off its place).
  void DrawText(std::string_view utf8, Rect r, const Font& font, Colour c, TextFormat format,
                const Rect* clip = nullptr);

  // Direct pixel access at the device's resolution: r covers r.w * scale() by r.h * scale()
  // device pixels, and f(x, y) gives the colour of each that lies inside the clip, (x, y) counted
  // from r's top-left device pixel. A rule that works on whole pixels sees the device's.
  template <typename F>
  void FillPixels(Rect r, F&& f) {
    Rect v = r.Intersect(clip_);
    if (v.Empty()) return;
    BeginPixels();
    const int s = scale_;
    for (int y = v.y * s; y < v.Bottom() * s; ++y) {
      uint32_t* row = PixelRow(y);
      for (int x = v.x * s; x < v.Right() * s; ++x)
        row[x] = OpaquePixel(f(x - r.x * s, y - r.y * s));
    }
    EndPixels(v);
  }

 private:
  void BeginPixels();
  void EndPixels(Rect r);     // r logical, in the window's coordinates
  uint32_t* PixelRow(int y);  // [x] is the window's device pixel (x, y)

  cairo_surface_t* surface_;
  cairo_t* cr_;
  Point origin_;
  Rect clip_;
  int scale_;
};

// Text without mnemonic markers, and the byte range of the one to underline (or -1).
struct MnemonicText {
  std::string text;
  int underline_begin = -1;
  int underline_end = -1;
};
MnemonicText StripMnemonics(std::string_view caption);

// The mnemonic character of a caption, upper-cased if a letter; 0 when it has none.
char32_t MnemonicOf(std::string_view caption);

}  // namespace platform
