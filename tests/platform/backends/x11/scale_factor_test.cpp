// The scale factor is chosen as desktop toolkits choose it, and bounded against any resources.
#include "platform/backends/x11/scale_factor.h"

#include <gtest/gtest.h>

namespace {

TEST(ScaleFactorTest, GdkScaleFirstThenXftDpiThenOne) {
  struct Case {
    const char* gdk_scale;  // null: not set
    const char* resources;
    int factor;
  } cases[] = {
      {nullptr, "", 1},
      {nullptr, "Xft.dpi:\t96\n", 1},
      {nullptr, "Xft.dpi:\t191\n", 1},
      {nullptr, "Xft.dpi:\t192\n", 2},
      {nullptr, "Xft.antialias:\t1\nXft.dpi: 192.0\nXft.hinting:\t1\n", 2},
      {nullptr, "Xft.dpi:\t287\n", 2},
      {nullptr, "Xft.dpi:\t288", 3},
      {nullptr, "Xft.dpi:\t100000\n", platform::kMaxScaleFactor},
      {nullptr, "Xft.dpi:\t-192\n", 1},
      {nullptr, "Xft.dpi:\tlarge\n", 1},
      {nullptr, "Xft.dpi:\t99999999999999999999999\n", 1},
      {nullptr, "Xft.dpis:\t192\n*.dpi: 192\n", 1},
      {"1", "Xft.dpi:\t192\n", 1},
      {"2", "", 2},
      {"3", "Xft.dpi:\t96\n", 3},
      {"9", "", platform::kMaxScaleFactor},
      {"0", "Xft.dpi:\t192\n", 1},
      {"1.5", "Xft.dpi:\t192\n", 1},
      {"2.5", "", 2},
      {"-2", "Xft.dpi:\t192\n", 1},
      {"two", "Xft.dpi:\t192\n", 1},
      {"99999999999999999999999", "", 1},
      {"", "Xft.dpi:\t288\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.gdk_scale ? c.gdk_scale : "(unset)") + " / " + c.resources);
    EXPECT_EQ(platform::ChooseScaleFactor(c.gdk_scale, c.resources), c.factor);
  }
}

TEST(ScaleFactorTest, DevicePixelsMapToTheLogicalPixelThatHoldsThem) {
  EXPECT_EQ(platform::FloorDiv(3, 2), 1);
  EXPECT_EQ(platform::FloorDiv(4, 2), 2);
  EXPECT_EQ(platform::FloorDiv(-1, 2), -1) << "left of the screen's origin";
  EXPECT_EQ(platform::FloorDiv(-2, 2), -1);
  EXPECT_EQ(platform::FloorDiv(-3, 2), -2);
  EXPECT_EQ(platform::FloorDiv(0, 3), 0);
}

}  // namespace
