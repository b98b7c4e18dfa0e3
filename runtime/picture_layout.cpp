#include "runtime/picture_layout.h"

namespace runtime {

void DrawLaidOut(platform::Canvas& c, const platform::Image& picture, platform::Rect area,
                 PictureLayout layout, platform::Scaling scaling) {
  const int pw = picture.width, ph = picture.height;
  switch (layout) {
    case PictureLayout::kNatural:
      c.DrawImage(picture, {area.x, area.y, pw, ph});
      break;
    case PictureLayout::kTiled:
      // Only the tiles that meet what is being painted: a small tile over a large area would
      // otherwise be drawn thousands of times for a strip of damage.
      for (int y = area.y; y < area.Bottom(); y += ph)
        for (int x = area.x; x < area.Right(); x += pw)
          if (!platform::Rect{x, y, pw, ph}.Intersect(c.clip()).Empty())
            c.DrawImage(picture, {x, y, pw, ph});
      break;
    case PictureLayout::kShrunk:
      c.DrawImage(picture, ShrinkToFit(area, {pw, ph}), scaling);
      break;
    case PictureLayout::kStretched:
      c.DrawImage(picture, area, scaling);
      break;
  }
}

}  // namespace runtime
