// A scaled screen (two device pixels to a logical one each way, as at 192 dpi): the windows keep
// their logical layout and are drawn at the device's resolution; input at device positions
// reaches the same controls.
#include "platform/core/metrics.h"
#include "program/program.h"
#include "runtime/gradient.h"
#include "tests/support/runtime_support.h"

namespace {

using namespace test;
using platform::Image;
using platform::Rect;
using runtime::GradientColour;
using runtime::UsableColours;

constexpr int kScale = 2;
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

Rect Scaled(Rect r, int s) { return {r.x * s, r.y * s, r.w * s, r.h * s}; }

TEST(ScaledScreenTest, WindowsDoubleCentredByDevicePixelsAndTheButtonOpensTheGiftWindow) {
  RuntimeHarness t(kScreen, 24, kScale);
  runtime::Runtime& rt = t.Start();
  t.backend().Then([&] {
    const platform::WindowId main = t.Top(kMain);
    EXPECT_EQ(t.p().PrimaryMonitor(), (Rect{0, 0, 1280, 800})) << "the layer's callers: logical";
    EXPECT_EQ(t.p().ClientRect(main), (Rect{0, 0, 580, 449}));
    auto image = t.p().CaptureClient(main);
    EXPECT_EQ(image->width, 1160);
    EXPECT_EQ(image->height, 898);
    // The classic outer rectangle, 586 x 474, centred by the formula on device sizes.
    EXPECT_EQ(t.backend().Find(main)->outer,
              (Rect{(2560 - 1172) / 2, (1600 - 948) / 2, 1172, 948}));
    t.Click(kMain, "按钮1");  // at the button's middle in device pixels
  });
  t.backend().Then([&] {
    const platform::WindowId gifts = t.Top(kGifts);
    ASSERT_NE(gifts, platform::kNoWindow) << "the click reached the button";
    auto image = t.p().CaptureClient(gifts);
    EXPECT_EQ(image->width, 1448);
    EXPECT_EQ(image->height, 752);
    // 730 x 401 logical: the device formula gives a top of 399, which no logical top can.
    EXPECT_EQ(t.backend().Find(gifts)->outer, (Rect{550, 399, 1460, 802}));
    t.backend().Key(platform::key::kEscape);
  });
  t.backend().Then([&] { t.backend().Key(platform::key::kEscape); });
  EXPECT_EQ(rt.RunProgram(StartUp), 0);
}

TEST(ScaledScreenTest, GradientLabelsApplyTheRuleOverTheDevicePixels) {
  RuntimeHarness t(kScreen, 24, kScale);
  runtime::Runtime& rt = t.Start();
  struct Strip {
    uint32_t window;
    const char* label;
    int direction;
    std::vector<uint32_t> colours;
    bool column;  // a column of the label (else its top row), at `at` device pixels in
    int at;
  };
  const Strip strips[] = {
      {kMain, "标签1", 1, UsableColours({0x00000080, 0x00808000, 0x00808000}), true, 1},
      {kGifts, "标签10", 1, UsableColours({0x00808000, 0x00FFFFFF, 0x00808080}), true, 1103},
      {kGifts, "标签8", 6, UsableColours({0x000000FF, 0x00808000, 0x000000FF}), false, 0},
  };
  auto check = [&](uint32_t window) {
    for (const Strip& s : strips) {
      if (s.window != window) continue;
      SCOPED_TRACE(s.label);
      const Rect r = Scaled(t.p().ChildRect(t.Control(s.window, s.label)), kScale);
      const int n = s.column ? r.h : r.w;
      const Image image = *t.p().CaptureClient(t.Top(s.window));  // once: it is a large copy
      int mismatches = 0, split_pairs = 0;
      uint32_t last = 0;
      for (int i = 0; i < n; ++i) {
        const int x = s.column ? s.at : i, y = s.column ? i : s.at;
        const uint32_t want = GradientColour(s.direction, r.w, r.h, x, y, s.colours);
        mismatches += ColourOf(image.At(r.x + x, r.y + y)) != want;
        split_pairs += i % 2 == 1 && want != last;
        last = want;
      }
      EXPECT_EQ(mismatches, 0);
      // Steps inside a logical pixel: not the logical gradient drawn larger.
      EXPECT_GT(split_pairs, 0);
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
FirstFrame MainWindowAt(int scale) {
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
  const FirstFrame first1 = MainWindowAt(1), first2 = MainWindowAt(kScale);
  const Image &one = first1.image, &two = first2.image;
  const Rect label1 = first1.label4, label2 = first2.label4;
  // 标签4: magenta text on the button face inside a sunken edge.
  const Ink ink1 = InkIn(one, label1.Inset(2), platform::kButtonFace);
  const Ink ink2 = InkIn(two, label2.Inset(2 * kScale), platform::kButtonFace);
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
platform::CursorSpec CustomPointerAt(int scale) {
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
  t.backend().MouseMove(t.Top(kTest), {10 * scale, 10 * scale});
  return t.backend().Find(t.Top(kTest))->cursor;
}

TEST(ScaledScreenTest, ACustomPointerIsShownAsManyDevicePixelsWideAsTheScale) {
  const platform::CursorSpec one = CustomPointerAt(1), two = CustomPointerAt(kScale);
  ASSERT_TRUE(one.image && two.image);
  ASSERT_EQ(one.hot_spot, (platform::Point{5, 7}));
  ASSERT_EQ(two.image->width, kScale * one.image->width);
  ASSERT_EQ(two.image->height, kScale * one.image->height);
  EXPECT_EQ(two.hot_spot, (platform::Point{kScale * one.hot_spot.x, kScale * one.hot_spot.y}));
  int differing = 0;
  for (int y = 0; y < two.image->height; ++y)
    for (int x = 0; x < two.image->width; ++x)
      differing += two.image->At(x, y) != one.image->At(x / kScale, y / kScale);
  EXPECT_EQ(differing, 0) << "each logical pixel a block of the scale's size";
}

}  // namespace
