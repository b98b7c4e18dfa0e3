// How a window or a label lays its picture out over an area: the picture layout setting both
// kinds have, with the same values (a label does not stretch: its value 3 draws nothing).
#pragma once

#include <algorithm>

#include "platform/base/geometry.h"
#include "platform/draw/canvas.h"

namespace runtime {

enum class PictureLayout { kNatural = 0, kTiled = 1, kShrunk = 2, kStretched = 3 };

// Draws `picture` over `area` as `layout` says: at natural size at its top-left, tiled from there,
// centred and shrunk to fit (ShrinkToFit), or stretched over it; `scaling` for the last two. A
// value outside these draws nothing.
void DrawLaidOut(platform::Canvas& c, const platform::Image& picture, platform::Rect area,
                 PictureLayout layout, platform::Scaling scaling);

// The integer rule: a dimension the picture fits in is centred first; when either does not
// fit, the picture is scaled by the smaller ratio (sizes truncated) and centred in what was
// left. Every halving rounds toward zero.
inline platform::Rect ShrinkToFit(platform::Rect area, platform::Size picture) {
  const int pw = picture.w, ph = picture.h;
  int x = 0, y = 0, aw = area.w, ah = area.h;
  if (pw <= area.w) x = (area.w - pw) / 2, aw = pw;
  if (ph <= area.h) y = (area.h - ph) / 2, ah = ph;
  int w = pw, h = ph;
  if (pw > aw || ph > ah) {
    const double s = std::min(double(aw) / pw, double(ah) / ph);
    w = int(pw * s);
    h = int(ph * s);
    x += (aw - w) / 2;
    y += (ah - h) / 2;
  }
  return {area.x + x, area.y + y, w, h};
}

}  // namespace runtime
