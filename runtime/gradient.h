// The gradient colour rule of labels: gradient backgrounds and the bands of the gradient frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace runtime {

// The colours of a list that can be used: 0xFF000000 entries are skipped.
std::vector<uint32_t> UsableColours(std::initializer_list<uint32_t> colours);

// The colour (0x00BBGGRR) of pixel (x, y) of a w x h rectangle for direction 1 to 8 and at least
// two usable colours. Positions and spans are integers; the fraction t = (p mod seg) / seg is
// applied exactly, truncating toward zero per channel.
uint32_t GradientColour(int direction, int w, int h, int x, int y, const std::vector<uint32_t>& c);

// The same rule for every pixel of one rectangle, as a painter asks for it: each direction's
// colour depends only on a position that is a row, a column or a diagonal, so the colour of each
// position is worked out once (with the divisions) and a pixel is one lookup.
class GradientRamp {
 public:
  GradientRamp(int direction, int w, int h, const std::vector<uint32_t>& c);
  // Outside the rectangle the nearest end's colour, never a read outside the table.
  uint32_t At(int x, int y) const {
    const size_t p = size_t(int64_t(along_x_) * x + int64_t(along_y_) * y + start_);
    return p < colours_.size() ? colours_[p] : colours_.back();
  }

 private:
  int along_x_ = 0, along_y_ = 0;  // the position of (x, y): along_x_ x + along_y_ y + start_
  int64_t start_ = 0;
  std::vector<uint32_t> colours_;  // by position, never empty
};

}  // namespace runtime
