/*
 * Draws into a window's backing store and strips caption mnemonics. Each direct pixel write goes
 * through DeviceRect, so a rectangle outside the clip or the image writes nothing. Text and scaled
 * or scale-affected pictures go to the text engine.
 */
#include "platform/draw/canvas.h"

#include <algorithm>

#include "platform/base/utf8.h"
#include "platform/draw/metrics.h"

namespace platform {

// "&&" gives one "&" and "&x" marks x. Only the first marker is recorded, though later ones are
// still removed: "Save && &Exit" gives "Save & Exit" with the underline over bytes 7 to 8.
MnemonicText StripMnemonics(std::string_view s) {
  MnemonicText out;
  out.text.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out.text += s[i];
      continue;
    }
    if (i + 1 >= s.size()) break;  // a trailing "&" marks nothing
    if (s[i + 1] == '&') {
      out.text += '&';
      ++i;
      continue;
    }
    // The marked character may be several UTF-8 bytes long.
    size_t len =
        std::min(Utf8SequenceLength(static_cast<unsigned char>(s[i + 1])), s.size() - (i + 1));
    if (out.underline_begin < 0) {
      out.underline_begin = int(out.text.size());
      out.underline_end = int(out.text.size() + len);
    }
    out.text.append(s.substr(i + 1, len));
    // This leaves i on the marked character's last byte, and the loop's ++i steps past it.
    i += len;
  }
  return out;
}

char32_t MnemonicOf(std::string_view caption) {
  MnemonicText m = StripMnemonics(caption);
  // Only a one-byte marked character counts, so a multi-byte one gives 0; "&file" gives 'F'.
  if (m.underline_begin < 0 || m.underline_end - m.underline_begin != 1) return 0;
  char c = m.text[size_t(m.underline_begin)];
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return char32_t(static_cast<unsigned char>(c));
}

Canvas::Canvas(Image& image, Point origin, Rect clip, Scale scale, TextEngine& text)
    : target_{&image, origin, clip, scale}, text_(text) {}

Rect Canvas::DeviceRect(Rect r) const {
  // Clipping in logical pixels comes first, so the mapping to device pixels covers only the
  // visible part.
  const Rect v = r.Intersect(target_.clip);
  if (v.Empty()) return {};
  return target_.OnImage(v).Intersect({0, 0, target_.image->width, target_.image->height});
}

void Canvas::FillRect(Rect r, Colour c) {
  const Rect v = DeviceRect(r);
  // Fills replace the pixels outright rather than compositing.
  const uint32_t pixel = OpaquePixel(c);
  for (int y = v.y; y < v.Bottom(); ++y) {
    uint32_t* row = target_.image->Row(y);
    std::fill(row + v.x, row + v.Right(), pixel);
  }
}

void Canvas::DrawFrame(Rect r, Colour c) {
  if (r.Empty()) return;
  FillRect({r.x, r.y, r.w, 1}, c);
  FillRect({r.x, r.Bottom() - 1, r.w, 1}, c);
  FillRect({r.x, r.y, 1, r.h}, c);
  FillRect({r.Right() - 1, r.y, 1, r.h}, c);
}

void Canvas::DrawImage(const Image& image, Rect dest, Scaling scaling) {
  if (image.Empty() || dest.Empty() || dest.Intersect(target_.clip).Empty()) return;
  if (dest.w != image.width || dest.h != image.height || !target_.scale.IsOne()) {
    text_.DrawScaledImage(target_, image, dest, scaling);
    return;
  }
  // At natural size each pixel lands on one device pixel.
  const Rect v = DeviceRect(dest), all = target_.OnImage(dest);
  for (int y = v.y; y < v.Bottom(); ++y) {
    uint32_t* row = target_.image->Row(y);
    const uint32_t* from = image.Row(y - all.y);
    for (int x = v.x; x < v.Right(); ++x) row[x] = CompositeOver(from[x - all.x], row[x]);
  }
}

void Canvas::DrawEdge(Rect r, Edge edge) {
  // Top-left and bottom-right colours of the outer ring, then of the inner ring.
  struct Rings {
    Colour outer_tl, outer_br, inner_tl, inner_br;
    bool thin;
  };
  Rings k{};
  switch (edge) {
    case Edge::kSunken:
      k = {kShadow3D, kHighlight3D, kDarkShadow3D, kLight3D, false};
      break;
    case Edge::kRaised:
      k = {kLight3D, kDarkShadow3D, kHighlight3D, kShadow3D, false};
      break;
    case Edge::kEtched:
      k = {kShadow3D, kHighlight3D, kHighlight3D, kShadow3D, false};
      break;
    case Edge::kThinSunken:
      k = {kShadow3D, kHighlight3D, 0, 0, true};
      break;
    case Edge::kThinRaised:
      k = {kHighlight3D, kShadow3D, 0, 0, true};
      break;
  }
  // The top and left lines stop one pixel short, so the top-right and bottom-left corners take the
  // bottom-right colour.
  auto ring = [&](Rect q, Colour tl, Colour br) {
    if (q.Empty()) return;
    FillRect({q.x, q.y, q.w - 1, 1}, tl);
    FillRect({q.x, q.y, 1, q.h - 1}, tl);
    FillRect({q.x, q.Bottom() - 1, q.w, 1}, br);
    FillRect({q.Right() - 1, q.y, 1, q.h}, br);
  };
  ring(r, k.outer_tl, k.outer_br);
  if (!k.thin) ring(r.Inset(1), k.inner_tl, k.inner_br);
}

void Canvas::DrawFocusRect(Rect r) {
  if (r.Empty()) return;
  // Each dot is a logical pixel: a square of device pixels on a scaled image.
  auto dot = [&](int x, int y) {
    // The parity is taken in the window's coordinates, so adjacent focus rectangles share one dot
    // pattern.
    if ((x + y) & 1) return;
    const Rect v = DeviceRect({x, y, 1, 1});
    for (int dy = v.y; dy < v.Bottom(); ++dy) {
      uint32_t* row = target_.image->Row(dy);
      for (int dx = v.x; dx < v.Right(); ++dx)
        row[dx] = 0xFF000000u | (~row[dx] & 0x00FFFFFFu);  // inverted, as focus is drawn
    }
  };
  for (int x = r.x; x < r.Right(); ++x) {
    dot(x, r.y);
    // Inverting twice restores a pixel, so a one-row rectangle skips its bottom row; the side loop
    // likewise leaves out the corners and a one-column right side.
    if (r.h > 1) dot(x, r.Bottom() - 1);
  }
  for (int y = r.y + 1; y < r.Bottom() - 1; ++y) {
    dot(r.x, y);
    if (r.w > 1) dot(r.Right() - 1, y);
  }
}

void Canvas::DrawText(std::string_view utf8, Rect r, const Font& font, Colour c, TextFormat format,
                      const Rect* clip) {
  const Rect text_clip = clip ? *clip : r;
  if (utf8.empty() || text_clip.Empty() || text_clip.Intersect(target_.clip).Empty()) return;
  const MnemonicText m = format.mnemonics ? StripMnemonics(utf8) : MnemonicText{std::string(utf8)};
  text_.DrawText(target_, m, r, font, c, format, text_clip);
}

}  // namespace platform
