// The scale between logical pixels, in which forms and the core measure, and the device's
// pixels, in which screens and backing stores are made. It is a density over the unscaled one of
// 96 dots per inch, so the factors desktops offer are exact: 96 is 1, 120 is 1.25, 144 is 1.5,
// 168 is 1.75, 192 is 2.
#pragma once

#include <algorithm>

#include "platform/base/geometry.h"

namespace platform {

class Scale {
 public:
  static constexpr int kUnscaledDpi = 96;
  // A larger factor would only make surfaces no screen can show.
  static constexpr int kMaxDpi = 4 * kUnscaledDpi;

  constexpr Scale() = default;
  constexpr explicit Scale(int dpi) : dpi_(std::clamp(dpi, kUnscaledDpi, kMaxDpi)) {}
  static constexpr Scale Times(int factor) { return Scale(factor * kUnscaledDpi); }

  constexpr int dpi() const { return dpi_; }
  constexpr double factor() const { return double(dpi_) / kUnscaledDpi; }
  constexpr bool IsOne() const { return dpi_ == kUnscaledDpi; }

  // A device pixel belongs to the logical pixel that holds its centre. So a logical coordinate
  // maps to the device coordinate nearest to it (a half rounds down), rectangles that meet in
  // logical pixels meet in device pixels, and every logical pixel covers whole device pixels:
  // one or two each way at 1.5, always two at 2.
  constexpr int ToDevice(int logical) const {
    return FloorDiv(logical * dpi_ + kUnscaledDpi / 2 - 1, kUnscaledDpi);
  }
  constexpr Point ToDevice(Point p) const { return {ToDevice(p.x), ToDevice(p.y)}; }
  constexpr Rect ToDevice(Rect r) const {
    const int x = ToDevice(r.x), y = ToDevice(r.y);
    return {x, y, ToDevice(r.x + r.w) - x, ToDevice(r.y + r.h) - y};
  }
  // The logical pixel that holds a device pixel.
  constexpr int ToLogical(int device) const {
    return FloorDiv(device * kUnscaledDpi + kUnscaledDpi / 2, dpi_);
  }
  constexpr Point ToLogical(Point p) const { return {ToLogical(p.x), ToLogical(p.y)}; }
  // The logical pixels wholly or partly on a device rectangle.
  constexpr Rect ToLogical(Rect r) const {
    const int x = ToLogical(r.x), y = ToLogical(r.y);
    return {x, y, ToLogical(r.x + r.w - 1) + 1 - x, ToLogical(r.y + r.h - 1) + 1 - y};
  }

  friend constexpr bool operator==(Scale, Scale) = default;

 private:
  int dpi_ = kUnscaledDpi;
};

}  // namespace platform
