// Scaled screens (2 at 192 dpi, and the fractional 1.25 and 1.5 of 120 and 144 dpi): the windows
// keep their logical layout and are drawn at the device's resolution; input at device positions
// reaches the same controls; a window moved to a screen of another density is drawn anew at it.
#include "platform/draw/metrics.h"
#include "program/program.h"
#include "runtime/gradient.h"
#include "tests/support/runtime_support.h"

namespace {

using namespace test;
using platform::Image;
using platform::Rect;
using runtime::GradientColour;
using runtime::UsableColours;

using platform::Scale;
constexpr Scale kScale = Scale::Times(2);
constexpr Scale kOneAndAHalf(144);
constexpr platform::Size kScreen{2560, 1600};

// The columns and rows of a rectangle (device pixels) that hold anything but the background.
struct Ink {
  int left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
  int height() const { return bottom - top + 1; }
};
Ink InkIn(const Image& image, Rect r, uint32_t background) {
  Ink ink;
  for (int y = r.y; y < r.Bottom(); ++y)
    for (int x = r.x; x < r.Right(); ++x)
      if (ColourOf(image.At(x, y)) != background) {
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

Rect Scaled(Rect r, Scale s) { return s.ToDevice(r); }

TEST(ScaledScreenTest, WindowsGrowCentredByDevicePixelsAndTheButtonOpensTheGiftWindow) {
  // Client areas of 580 x 449 and 724 x 376 logical pixels, outer rectangles of 586 x 474 and
  // 730 x 401, centred by the formula on their device sizes (half pixels round down).
  const struct {
    Scale scale;
    Rect monitor;
    platform::Size main;
    Rect main_outer;
    platform::Size gifts;
    Rect gifts_outer;
  } cases[] = {
      {kScale,
       {0, 0, 1280, 800},
       {1160, 898},
       {(2560 - 1172) / 2, (1600 - 948) / 2, 1172, 948},
       // the device formula gives a top of 399, which no logical top can
       {1448, 752},
       {550, 399, 1460, 802}},
      {kOneAndAHalf,
       {0, 0, 1707, 1067},
       {870, 673},
       {840, 444, 879, 711},
       {1086, 564},
       {732, 499, 1095, 601}},
      {Scale(120),
       {0, 0, 2048, 1280},
       {725, 561},
       {914, 504, 732, 592},
       {905, 470},
       {824, 549, 912, 501}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale.dpi());
    RuntimeHarness t(kScreen, 24, c.scale);
    runtime::Runtime& rt = t.Start();
    t.backend().Then([&] {
      const platform::WindowId main = t.Top(kMain);
      EXPECT_EQ(t.p().PrimaryMonitor(), c.monitor) << "the layer's callers: logical";
      EXPECT_EQ(t.p().ClientRect(main), (Rect{0, 0, 580, 449}));
      auto image = t.p().CaptureClient(main);
      EXPECT_EQ((platform::Size{image->width, image->height}), c.main);
      EXPECT_EQ(t.backend().Find(main)->outer, c.main_outer);
      t.Click(kMain, "按钮1");  // at the button's middle in device pixels
    });
    t.backend().Then([&] {
      const platform::WindowId gifts = t.Top(kGifts);
      ASSERT_NE(gifts, platform::kNoWindow) << "the click reached the button";
      auto image = t.p().CaptureClient(gifts);
      EXPECT_EQ((platform::Size{image->width, image->height}), c.gifts);
      EXPECT_EQ(t.backend().Find(gifts)->outer, c.gifts_outer);
      t.backend().Key(platform::key::kEscape);
    });
    t.backend().Then([&] { t.backend().Key(platform::key::kEscape); });
    EXPECT_EQ(rt.RunProgram(StartUp), 0);
  }
}

void CheckGradientsAt(Scale scale) {
  SCOPED_TRACE(scale.dpi());
  RuntimeHarness t(kScreen, 24, scale);
  runtime::Runtime& rt = t.Start();
  struct Strip {
    uint32_t window;
    const char* label;
    int direction;
    std::vector<uint32_t> colours;
    bool column;  // a column of the label (else its top row), at `at` logical pixels in
    int at;
  };
  const Strip strips[] = {
      {kMain, "标签1", 1, UsableColours({0x00000080, 0x00808000, 0x00808000}), true, 0},
      {kGifts, "标签10", 1, UsableColours({0x00808000, 0x00FFFFFF, 0x00808080}), true, 551},
      {kGifts, "标签8", 6, UsableColours({0x000000FF, 0x00808000, 0x000000FF}), false, 0},
  };
  auto check = [&](uint32_t window) {
    for (const Strip& s : strips) {
      if (s.window != window) continue;
      SCOPED_TRACE(s.label);
      const Rect r = Scaled(t.p().ChildRect(t.Control(s.window, s.label)), scale);
      const int n = s.column ? r.h : r.w, at = scale.ToDevice(s.at) + 1;
      const Image image = *t.p().CaptureClient(t.Top(s.window));  // once: it is a large copy
      int mismatches = 0, split_pairs = 0;
      uint32_t last = 0;
      for (int i = 0; i < n; ++i) {
        const int x = s.column ? at : i, y = s.column ? i : at;
        const uint32_t want = GradientColour(s.direction, r.w, r.h, x, y, s.colours);
        mismatches += ColourOf(image.At(r.x + x, r.y + y)) != want;
        split_pairs += i % 2 == 1 && want != last;
        last = want;
      }
      EXPECT_EQ(mismatches, 0);
      // Steps inside a logical pixel: not the logical gradient drawn larger.
      if (scale == kScale) {
        EXPECT_GT(split_pairs, 0);
      }
    }
  };
  t.backend().Then([&] {
    check(kMain);
    t.Click(kMain, "按钮1");
  });
  t.backend().Then([&] {
    check(kGifts);
    t.backend().Key(platform::key::kEscape);
  });
  t.backend().Then([&] { t.backend().Key(platform::key::kEscape); });
  EXPECT_EQ(rt.RunProgram(StartUp), 0);
}

TEST(ScaledScreenTest, GradientLabelsApplyTheRuleOverTheDevicePixels) {
  CheckGradientsAt(kScale);
  CheckGradientsAt(kOneAndAHalf);
}

TEST(ScaledScreenTest, BordersAreAsManyDevicePixelsWideAsTheScale) {
  RuntimeHarness t(kScreen, 24, kScale);
  t.UseTestWindow("width = 406\nheight = 225\nbackground_colour = 0x00FF00",
                  "[[unit]]\nnumber = 1\nkind = \"label\"\nname = \"标签1\"\nleft = 10\ntop = 10\n"
                  "width = 40\nheight = 20\ncaption = \"\"\nborder_style = 1\n"
                  "background_colour = 0x010203\n");
  ASSERT_TRUE(t.LoadTestWindow());
  using namespace platform;
  // The sunken edge's rings, two device pixels each, then the text area.
  const struct {
    int at;
    uint32_t colour;
  } diagonal[] = {{20, kShadow3D},    {21, kShadow3D},   {22, kDarkShadow3D}, {23, kDarkShadow3D},
                  {24, 0x010203},     {95, 0x010203},    {96, kLight3D},      {97, kLight3D},
                  {98, kHighlight3D}, {99, kHighlight3D}};
  for (const auto& d : diagonal) {
    const int y = d.at < 60 ? d.at : d.at - 40;  // the label is 80 x 40 device pixels
    EXPECT_EQ(t.Pixel(kTest, d.at, y), d.colour) << d.at << "," << y;
  }
}

// The main window's client area as the program first shows it at a scale, and where 标签4 and
// 按钮1 lie on it.
struct FirstFrame {
  Image image;
  Rect label4, button1;
};
FirstFrame MainWindowAt(Scale scale) {
  RuntimeHarness t(kScreen, 24, scale);
  runtime::Runtime& rt = t.Start();
  FirstFrame frame;
  t.backend().Then([&] {
    frame.image = *t.p().CaptureClient(t.Top(kMain));
    frame.label4 = Scaled(t.p().ChildRect(t.Control(kMain, "标签4")), scale);
    frame.button1 = Scaled(t.p().ChildRect(t.Control(kMain, "按钮1")), scale);
    t.backend().Key(platform::key::kEscape);
  });
  EXPECT_EQ(rt.RunProgram(StartUp), 0);
  return frame;
}

// The underline of a button's caption, measured where no glyph lies above it (between two
// characters): its thickness and the height of its middle below the button's top, in pixels of
// the image, from how much of each row's pixel it covers (it is drawn with anti-aliasing).
struct Underline {
  double thickness = 0, centre = 0;
};
Underline UnderlineOf(const Image& image, Rect button) {
  const int s = button.h / 32;  // the button is 32 logical pixels tall
  // Inside the focus rectangle, which is dotted four logical pixels in.
  const Ink ink = InkIn(image, button.Inset(5 * s), platform::kButtonFace);
  auto inked = [&](int x, int y) { return ColourOf(image.At(x, y)) != platform::kButtonFace; };
  // Rows the line crosses: inked across most of the caption.
  int first = -1, last = -1;
  for (int y = ink.top; y <= ink.bottom; ++y) {
    int n = 0;
    for (int x = ink.left; x <= ink.right; ++x) n += inked(x, y);
    if (n * 10 >= (ink.right - ink.left + 1) * 7) (first < 0 ? first : last) = y, last = y;
  }
  if (first < 0) return {};
  Underline best;
  for (int x = ink.left; x <= ink.right; ++x) {
    bool glyph_above = false;
    for (int y = ink.top; y < first - s; ++y) glyph_above = glyph_above || inked(x, y);
    if (glyph_above) continue;
    double cover = 0, moment = 0;
    for (int y = first - s; y <= last + s; ++y) {
      const double c = double(0xF0 - int(ColourOf(image.At(x, y)) & 0xFF)) / 0xF0;
      cover += c;
      moment += c * (y - button.y + 0.5);
    }
    if (cover > best.thickness) best = {cover, moment / cover};
  }
  return best;
}

TEST(ScaledScreenTest, TextIsRenderedTwiceAsTallAndTheButtonsUnderlineTwiceAsThick) {
  const FirstFrame first1 = MainWindowAt(Scale()), first2 = MainWindowAt(kScale);
  const Image &one = first1.image, &two = first2.image;
  const Rect label1 = first1.label4, label2 = first2.label4;
  // 标签4: magenta text on the button face inside a sunken edge.
  const Ink ink1 = InkIn(one, label1.Inset(2), platform::kButtonFace);
  const Ink ink2 = InkIn(two, label2.Inset(4), platform::kButtonFace);
  ASSERT_GT(ink1.height(), 8) << ink1.top << " " << ink1.bottom << " in " << label1.y << "+"
                              << label1.h;
  // Glyphs hinted at 12 pixels have their edges on whole pixels, up to a logical pixel away from
  // where the same outline falls at 24 device pixels: within 3 device pixels of twice.
  EXPECT_NEAR(ink2.height(), 2 * ink1.height(), 3) << "glyphs drawn at the device's size";
  EXPECT_NEAR(ink2.top - label2.y, 2 * (ink1.top - label1.y), 3);
  EXPECT_NEAR(ink2.left - label2.x, 2 * (ink1.left - label1.x), 3);
  EXPECT_NEAR(ink2.right - label2.x, 2 * (ink1.right - label1.x) + 1, 3);

  const Underline u1 = UnderlineOf(one, first1.button1), u2 = UnderlineOf(two, first2.button1);
  ASSERT_GT(u1.thickness, 0.3);
  EXPECT_NEAR(u2.thickness, 2 * u1.thickness, 0.4) << u1.thickness << " " << u2.thickness;
  EXPECT_NEAR(u2.centre, 2 * u1.centre, 1.0) << u1.centre << " " << u2.centre;
}

// The pointer a label with a cursor file asks for, as the backend is told to show it.
platform::CursorSpec CustomPointerAt(Scale scale) {
  RuntimeHarness t(kScreen, 24, scale);
  // The program's icon file made a cursor file (type 2) with its hot spot at (5, 7).
  runtime::Bytes cursor = t.assets.at("program_icon.ico");
  cursor[2] = 2;
  cursor[10] = 5, cursor[11] = 0, cursor[12] = 7, cursor[13] = 0;
  t.assets["pointer.cur"] = cursor;
  t.UseTestWindow("width = 406\nheight = 225",
                  "[[unit]]\nnumber = 1\nkind = \"label\"\nname = \"标签1\"\nleft = 0\ntop = 0\n"
                  "width = 40\nheight = 40\nmouse_pointer = \"pointer.cur\"\n");
  EXPECT_TRUE(t.LoadTestWindow());
  t.backend().MouseMove(t.Top(kTest), scale.ToDevice(platform::Point{10, 10}));
  return t.backend().Find(t.Top(kTest))->cursor;
}

TEST(ScaledScreenTest, ACustomPointerIsShownAsManyDevicePixelsWideAsTheScale) {
  const platform::CursorSpec one = CustomPointerAt(Scale());
  ASSERT_TRUE(one.image);
  ASSERT_EQ(one.hot_spot, (platform::Point{5, 7}));
  const struct {
    Scale scale;
    int size;
    platform::Point hot_spot;
  } cases[] = {{kScale, 128, {10, 14}}, {kOneAndAHalf, 96, {7, 10}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale.dpi());
    const platform::CursorSpec scaled = CustomPointerAt(c.scale);
    ASSERT_TRUE(scaled.image);
    ASSERT_EQ(one.image->width, 64);
    ASSERT_EQ((platform::Size{scaled.image->width, scaled.image->height}),
              (platform::Size{c.size, c.size}));
    EXPECT_EQ(scaled.hot_spot, c.hot_spot);
    int differing = 0;
    for (int y = 0; y < scaled.image->height; ++y)
      for (int x = 0; x < scaled.image->width; ++x)
        differing +=
            scaled.image->At(x, y) != one.image->At(c.scale.ToLogical(x), c.scale.ToLogical(y));
    EXPECT_EQ(differing, 0) << "each logical pixel a block of the device pixels it covers";
  }
}

// A window dragged to a monitor of another density is drawn anew at that density, exactly as
// if it had started there, centred where the system suggests, and takes clicks at it; back on
// the first monitor it is as it was.
TEST(ScaledScreenTest, AWindowMovedToAScreenOfAnotherDensityIsDrawnAtIt) {
  const Image at_one = MainWindowAt(Scale()).image, at_half = MainWindowAt(kOneAndAHalf).image;
  RuntimeHarness t(kScreen, 24, Scale());
  runtime::Runtime& rt = t.Start();
  auto same = [](const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
  };
  t.backend().Then([&] {
    const platform::WindowId main = t.Top(kMain);
    t.backend().MoveToScreenOf(main, kOneAndAHalf, {2000, 100, 900, 720});
    EXPECT_EQ(t.backend().Find(main)->outer, (Rect{2000 + (900 - 879) / 2, 100 + 4, 879, 711}));
    EXPECT_EQ(t.p().ClientRect(main), (Rect{0, 0, 580, 449})) << "the logical layout stays";
    EXPECT_TRUE(same(*t.p().CaptureClient(main), at_half));
    t.Click(kMain, "按钮1");
  });
  t.backend().Then([&] {
    ASSERT_NE(t.Top(kGifts), platform::kNoWindow) << "the click at 1.5 reached the button";
    t.backend().Key(platform::key::kEscape);
  });
  t.backend().Then([&] {
    const platform::WindowId main = t.Top(kMain);
    t.backend().MoveToScreenOf(main, Scale(), {300, 200, 586, 474});
    EXPECT_EQ(t.backend().Find(main)->outer, (Rect{300, 200, 586, 474}));
    EXPECT_TRUE(same(*t.p().CaptureClient(main), at_one));
    t.backend().Key(platform::key::kEscape);
  });
  EXPECT_EQ(rt.RunProgram(StartUp), 0);
}

}  // namespace
