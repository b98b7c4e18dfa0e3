/*
 * Computes label gradient colours: a direction maps each pixel to an integer position p = a x + b
 * y + start, and the axis span is split into equal segments, one per pair of neighbouring colours,
 * blended channel by channel inside a segment. GradientColour does this for one pixel;
 * GradientRamp works out each position's colour once so painting is a table lookup.
 */
#include "runtime/gradient.h"

#include <algorithm>

#include "runtime/form_model.h"

namespace runtime {

std::vector<uint32_t> UsableColours(std::initializer_list<uint32_t> colours) {
  std::vector<uint32_t> out;
  for (uint32_t c : colours)
    if (c != kDefaultColour) out.push_back(c & 0x00FFFFFF);
  return out;
}

namespace {

// The position of a pixel along a direction, as a x + b y + start, and the span s it runs over.
struct Axis {
  int a = 0, b = 0;
  int64_t start = 0, span = 0;
  bool valid = false;
};

Axis AxisOf(int direction, int w, int h) {
  // Diagonals use twice the shorter side as their span, so a 100 x 40 rectangle has span 80 while
  // positions reach 99 + 39 = 138; positions past the span take the last colour.
  const int64_t diagonal = 2 * int64_t(std::min(w, h));
  using G = label::Gradient;
  switch (static_cast<G>(direction)) {
    case G::kTopToBottom:
      return {0, 1, 0, h, true};
    case G::kLeftToRight:
      return {1, 0, 0, w, true};
    case G::kTopLeftDown:
      return {1, 1, 0, diagonal, true};
    case G::kTopRightDown:
      return {-1, 1, int64_t(w) - 1, diagonal, true};
    case G::kBottomToTop:
      return {0, -1, int64_t(h) - 1, h, true};
    case G::kRightToLeft:
      return {-1, 0, int64_t(w) - 1, w, true};
    case G::kBottomRightUp:
      return {-1, -1, int64_t(w) - 1 + h - 1, diagonal, true};
    case G::kBottomLeftUp:
      return {1, -1, int64_t(h) - 1, diagonal, true};
    default:
      return {};
  }
}

// The colour at position p of a span s.
uint32_t ColourAt(int64_t s, int64_t p, const std::vector<uint32_t>& c) {
  const int64_t n = int64_t(c.size());
  // Each segment covers s / (n - 1) positions, rounded down; for s = 100 and three colours seg is
  // 50, so p = 75 lies in segment 1, 25/50 of the way from c[1] to c[2].
  const int64_t seg = s / (n - 1);
  const int64_t i = seg ? p / seg : 0;
  if (i > n - 2) return c[size_t(n - 1)];
  const int64_t num = seg ? p % seg : 0;
  const uint32_t a = c[size_t(i)], b = c[size_t(i + 1)];
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int64_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    int64_t v = ca + (seg ? num * (cb - ca) / seg : 0);  // C++ division truncates toward zero
    out |= uint32_t(v) << shift;
  }
  return out;
}

}  // namespace

uint32_t GradientColour(int direction, int w, int h, int x, int y, const std::vector<uint32_t>& c) {
  const Axis axis = AxisOf(direction, w, h);
  if (!axis.valid) return c.empty() ? 0 : c.front();
  return ColourAt(axis.span, axis.a * int64_t(x) + axis.b * int64_t(y) + axis.start, c);
}

GradientRamp::GradientRamp(int direction, int w, int h, const std::vector<uint32_t>& c) {
  const Axis axis = AxisOf(direction, w, h);
  if (!axis.valid || w <= 0 || h <= 0) {
    colours_.assign(1, c.empty() ? 0 : c.front());
    return;
  }
  along_x_ = axis.a;
  along_y_ = axis.b;
  start_ = axis.start;
  // Positions run from 0 to the far corner's.
  const int64_t last = int64_t(w - 1) * (axis.a ? 1 : 0) + int64_t(h - 1) * (axis.b ? 1 : 0);
  colours_.resize(size_t(last + 1));
  for (int64_t p = 0; p <= last; ++p) colours_[size_t(p)] = ColourAt(axis.span, p, c);
}

}  // namespace runtime
