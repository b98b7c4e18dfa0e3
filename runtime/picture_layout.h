// Where a picture goes when it is centred in an area and shrunk to fit when too large, keeping
// its aspect ratio and never enlarged: the window's picture layout 2 and the label's alike.
#pragma once

#include <algorithm>

#include "platform/core/geometry.h"

namespace runtime {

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
