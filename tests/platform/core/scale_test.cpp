// The mapping between logical and device pixels that every backend and the canvas share.
#include "platform/base/scale.h"

#include <gtest/gtest.h>

#include "platform/base/geometry.h"

namespace {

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
