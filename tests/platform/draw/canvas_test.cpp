// The canvas to the pixel: fills, edges, clipping, text and mnemonics.
#include "platform/draw/canvas.h"

#include <gtest/gtest.h>

#include "platform/backends/system_platform.h"
#include "platform/draw/metrics.h"
#include "tests/support/test_support.h"

namespace {

using namespace platform;
using test::ColourOf;

// ---- canvas ----

struct Surface {
  // A 20 x 12 image to draw into, with a helper that reads a pixel back as a Colour.
  Image s{20, 12};
  Colour At(int x, int y) { return ColourOf(s.At(x, y)); }
};

TEST(CanvasTest, FillsAndEdgesAreExact) {
  Surface s;
  {
    // Each canvas draws while it is in scope; the pixels are read only after its block ends.
    Canvas c(s.s, {0, 0}, {0, 0, 20, 12}, Scale(), SystemTextEngine());
    c.FillRect({0, 0, 20, 12}, kButtonFace);
    // {2, 3, 4, 5} covers x 2 to 5 and y 3 to 7, so (5, 7) is its last pixel and (6, 7) and (5, 8)
    // are just outside.
    c.FillRect({2, 3, 4, 5}, Rgb(1, 2, 3));
  }
  EXPECT_EQ(s.At(2, 3), Rgb(1, 2, 3));
  EXPECT_EQ(s.At(5, 7), Rgb(1, 2, 3));
  EXPECT_EQ(s.At(6, 7), kButtonFace);
  EXPECT_EQ(s.At(5, 8), kButtonFace);

  struct EdgeCase {
    Edge edge;
    Colour outer_tl, outer_br, inner_tl, inner_br;
  };
  for (auto e : {EdgeCase{Edge::kSunken, kShadow3D, kHighlight3D, kDarkShadow3D, kLight3D},
                 EdgeCase{Edge::kRaised, kLight3D, kDarkShadow3D, kHighlight3D, kShadow3D}}) {
    Canvas c(s.s, {0, 0}, {0, 0, 20, 12}, Scale(), SystemTextEngine());
    c.FillRect({0, 0, 20, 12}, kButtonFace);
    c.DrawEdge({0, 0, 20, 12}, e.edge);
    EXPECT_EQ(s.At(0, 0), e.outer_tl);
    EXPECT_EQ(s.At(18, 0), e.outer_tl);
    EXPECT_EQ(s.At(19, 0), e.outer_br) << "the bottom-right colour owns the top-right corner";
    EXPECT_EQ(s.At(0, 11), e.outer_br);
    EXPECT_EQ(s.At(19, 11), e.outer_br);
    EXPECT_EQ(s.At(1, 1), e.inner_tl);
    EXPECT_EQ(s.At(18, 10), e.inner_br);
    // Each edge is two pixels deep, so (2, 2) keeps the face colour.
    EXPECT_EQ(s.At(2, 2), kButtonFace);
  }
}

TEST(CanvasTest, DrawingStaysInsideTheClipAndOrigin) {
  Surface s;
  {
    Canvas c(s.s, {0, 0}, {0, 0, 20, 12}, Scale(), SystemTextEngine());
    c.FillRect({0, 0, 20, 12}, 0);
  }
  {
    Canvas c(s.s, {5, 2}, {0, 0, 4, 4}, Scale(), SystemTextEngine());  // a 4 x 4 child at (5, 2)
    // Clipped to the 4 x 4 child, this fill reaches only x 5 to 8 and y 2 to 5 of the image.
    c.FillRect({-10, -10, 100, 100}, Rgb(9, 9, 9));
    // FillPixels gets coordinates relative to the child, so image pixel (8, 5) is child pixel (3,
    // 3), which becomes Rgb(3, 3, 0).
    c.FillPixels({0, 0, 50, 50}, [](int x, int y) { return Rgb(uint8_t(x), uint8_t(y), 0); });
  }
  EXPECT_EQ(s.At(5, 2), Rgb(0, 0, 0) | Rgb(0, 0, 0));
  EXPECT_EQ(s.At(8, 5), Rgb(3, 3, 0));
  // (9, 5) is one column past the clip, so it keeps the black fill.
  EXPECT_EQ(s.At(9, 5), 0u);
  EXPECT_EQ(s.At(4, 2), 0u);
}

TEST(CanvasTest, TextIsClippedAndMnemonicsAreStripped) {
  EXPECT_EQ(StripMnemonics("&&").text, "&");
  EXPECT_EQ(StripMnemonics("a&&b&c").text, "a&bc");
  // Worked: in "a&&b&c", "&&" becomes one literal '&' and "&c" marks c, which begins at byte 3 of
  // "a&bc".
  EXPECT_EQ(StripMnemonics("a&&b&c").underline_begin, 3);
  // The underline is measured in bytes, and 我 takes three in UTF-8.
  EXPECT_EQ(StripMnemonics("单击&我").underline_end - StripMnemonics("单击&我").underline_begin, 3);
  EXPECT_EQ(StripMnemonics("end&").text, "end");
  // The mnemonic comes back in upper case.
  EXPECT_EQ(MnemonicOf("&open"), U'O');
  EXPECT_EQ(MnemonicOf("单击我获取礼包"), 0u);

  Surface s;
  {
    Canvas c(s.s, {0, 0}, {0, 0, 20, 12}, Scale(), SystemTextEngine());
    c.FillRect({0, 0, 20, 12}, Rgb(255, 255, 255));
    // Six characters can't fit in a 10-pixel-wide rectangle, so the text has to be cut.
    c.DrawText("礼包礼包礼包", {0, 0, 10, 12}, Font::DefaultGui(), 0, {});
  }
  bool ink_inside = false, ink_outside = false;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x)
      (x < 10 ? ink_inside : ink_outside) |= s.At(x, y) != Rgb(255, 255, 255);
  EXPECT_TRUE(ink_inside);
  EXPECT_FALSE(ink_outside) << "text that does not fit is cut at the rectangle";
}

// Drawing texts ahead where nobody sees them changes nothing that is drawn after.
TEST(CanvasTest, TextAfterTheWarmUpLooksAsBefore) {
  auto draw = [] {
    Surface s;
    {
      Canvas c(s.s, {0, 0}, {0, 0, 20, 12}, Scale(), SystemTextEngine());
      c.FillRect({0, 0, 20, 12}, Rgb(200, 220, 240));
      c.DrawText("礼包", {0, 0, 20, 12}, Font::DefaultGui(), 0, {});
    }
    return s.s.pixels;
  };
  const auto before = draw();
  SystemTextEngine().WarmUp(
      {{Font::DefaultGui(), "单击我获取礼包，礼包大全由玩家整理"}, {Font::DefaultGui(), ""}},
      Scale(144));
  EXPECT_EQ(draw(), before);
}

}  // namespace
