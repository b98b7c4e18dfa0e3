// The scale is chosen as desktop toolkits choose it, and bounded against any resources.
#include "platform/backends/x11/scale_factor.h"

#include <gtest/gtest.h>

namespace {

// A non-empty GDK_SCALE decides alone, at 96 times its value capped at kMaxDpi. Any value that
// does not give a positive whole scale yields 96, even when Xft.dpi is set, and a fraction counts
// by its whole part (2.5 gives 192, 1.5 gives 96). An empty GDK_SCALE counts as unset. Xft.dpi is
// rounded down to a multiple of 24: 167 gives 144 and 191 gives 168. The key must match exactly,
// "144.0" is read, and a negative, non-numeric or overflowing value gives 96.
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
    // Names each case by both inputs, so a failure shows which pair produced the wrong DPI.
    SCOPED_TRACE(std::string(c.gdk_scale ? c.gdk_scale : "(unset)") + " / " + c.resources);
    EXPECT_EQ(platform::ChooseScale(c.gdk_scale, c.resources).dpi(), c.dpi);
  }
}

}  // namespace
