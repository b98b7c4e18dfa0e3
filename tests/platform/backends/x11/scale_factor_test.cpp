// The scale is chosen as desktop toolkits choose it, and bounded against any resources; logical
// and device pixels map both ways without gaps at every factor.
#include "platform/backends/x11/scale_factor.h"

#include <gtest/gtest.h>

namespace {

TEST(ScaleFactorTest, GdkScaleFirstThenXftDpiThenOne) {
  struct Case {
    const char* gdk_scale;  // null: not set
    const char* resources;
    int dpi;
  } cases[] = {
      {nullptr, "", 96},
      {nullptr, "Xft.dpi:\t96\n", 96},
      {nullptr, "Xft.dpi:\t100\n", 96},
      {nullptr, "Xft.dpi:\t120\n", 120},
      {nullptr, "Xft.dpi:\t144\n", 144},
      {nullptr, "Xft.dpi:\t167\n", 144},
      {nullptr, "Xft.dpi:\t168\n", 168},
      {nullptr, "Xft.dpi:\t191\n", 168},
      {nullptr, "Xft.dpi:\t192\n", 192},
      {nullptr, "Xft.antialias:\t1\nXft.dpi: 144.0\nXft.hinting:\t1\n", 144},
      {nullptr, "Xft.dpi:\t288", 288},
      {nullptr, "Xft.dpi:\t100000\n", platform::Scale::kMaxDpi},
      {nullptr, "Xft.dpi:\t-192\n", 96},
      {nullptr, "Xft.dpi:\tlarge\n", 96},
      {nullptr, "Xft.dpi:\t99999999999999999999999\n", 96},
      {nullptr, "Xft.dpis:\t192\n*.dpi: 192\n", 96},
      {"1", "Xft.dpi:\t192\n", 96},
      {"2", "", 192},
      {"3", "Xft.dpi:\t96\n", 288},
      {"9", "", platform::Scale::kMaxDpi},
      {"0", "Xft.dpi:\t192\n", 96},
      {"1.5", "Xft.dpi:\t192\n", 96},
      {"2.5", "", 192},
      {"-2", "Xft.dpi:\t192\n", 96},
      {"two", "Xft.dpi:\t192\n", 96},
      {"99999999999999999999999", "", 96},
      {"", "Xft.dpi:\t288\n", 288},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.gdk_scale ? c.gdk_scale : "(unset)") + " / " + c.resources);
    EXPECT_EQ(platform::ChooseScale(c.gdk_scale, c.resources).dpi(), c.dpi);
  }
}

TEST(ScaleTest, LogicalAndDevicePixelsMapWithoutGapsOrOverlaps) {
  using platform::Scale;
  // Each logical pixel covers whole device pixels, the ones whose centres it holds; the device
  // pixels of neighbours meet; and each device pixel maps back to the logical one that covers it.
  for (int dpi : {96, 120, 144, 168, 192, 240, 288}) {
    const Scale s(dpi);
    SCOPED_TRACE(dpi);
    for (int l = -50; l < 50; ++l) {
      const int from = s.ToDevice(l), to = s.ToDevice(l + 1);
      ASSERT_GE(to - from, dpi / 96) << l;
      ASSERT_LE(to - from, (dpi + 95) / 96) << l;
      for (int d = from; d < to; ++d) ASSERT_EQ(s.ToLogical(d), l) << d;
      // The nearest device coordinate, a half rounding down.
      ASSERT_LT(double(from), (l + 0.0) * dpi / 96 + 0.5) << l;
      ASSERT_GE(double(from), (l + 0.0) * dpi / 96 - 0.5) << l;
    }
  }
  const Scale one_and_a_half(144);
  EXPECT_EQ(one_and_a_half.ToDevice(platform::Rect{1, 1, 580, 449}),
            (platform::Rect{1, 1, 870, 674}))
      << "1.5 and 674.5 round down";
  EXPECT_EQ(one_and_a_half.ToLogical(platform::Rect{0, 0, 1920, 1080}),
            (platform::Rect{0, 0, 1280, 720}));
  EXPECT_EQ(Scale(0).dpi(), 96);
  EXPECT_EQ(Scale(100000).dpi(), Scale::kMaxDpi);
}

}  // namespace
