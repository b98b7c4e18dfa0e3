// The kinds: their tables, and the label and button kinds as drawn (the gradient rule, borders,
// captions, stacking).
#include <set>

#include "platform/draw/metrics.h"
#include "program/program.h"
#include "runtime/gradient.h"
#include "tests/support/runtime_support.h"

namespace {

using namespace test;
using runtime::GradientColour;
using runtime::UsableColours;

// The test window the controls are tried in: 400 x 200 of green client area.
void UseTestWindow(RuntimeHarness& t, const std::string& controls) {
  // The window's background 0x00FF00 is what any pixel no control covers shows, and `controls` is
  // appended as the window's unit sections.
  t.UseTestWindow("width = 406\nheight = 225\nbackground_colour = 0x00FF00", controls);
}

// EXPECT rather than ASSERT: a failed load is recorded but the test goes on, and the harness is
// returned so a call can follow directly.
RuntimeHarness& Loaded(RuntimeHarness& t) {
  EXPECT_TRUE(t.LoadTestWindow());
  return t;
}

// ---- the tables ----

// Every kind's table holds together: row n is setting n (lookups rely on it, and a setting
// constant of the wrong number breaks the run), no role or event is named twice, and what a kind
// says of itself names settings and events it has.
TEST(KindTableTest, EveryKindsTableHoldsTogether) {
  using namespace runtime;
  // Without this stop an empty table would pass the loop below with nothing checked.
  ASSERT_FALSE(AllKinds().empty());
  for (const KindInfo& kind : AllKinds()) {
    SCOPED_TRACE(std::string(kind.name));
    // Looking the kind up by its own number must give back this very entry, so no earlier kind
    // shares the number.
    EXPECT_EQ(FindKind(kind.number), &kind);
    std::set<std::string_view> roles;
    for (size_t i = 0; i < kind.settings.size(); ++i) {
      // Rows count from 1: the row at index 0 must hold setting 1, index 4 setting 5, and so on.
      EXPECT_EQ(kind.settings[i].number, int(i + 1)) << "row " << i + 1;
      // The set's insert reports false for a role already seen, so the second row naming it fails
      // and is printed.
      EXPECT_TRUE(roles.insert(kind.settings[i].role).second) << kind.settings[i].role;
    }
    std::set<int32_t> events;
    // Event indices must be unique within a kind; the failing event's name is printed.
    for (const EventDef& e : kind.events) EXPECT_TRUE(events.insert(e.index).second) << e.name;
    // A zero caption setting means the kind has none; a nonzero one must name a text setting of
    // this kind.
    if (kind.caption_setting) {
      EXPECT_EQ(FindSetting(kind, kind.caption_setting)->type, SettingType::kText);
    }
    // A kind's default-button setting, when present, must be a pick setting.
    if (kind.default_button_setting) {
      EXPECT_EQ(FindSetting(kind, kind.default_button_setting)->type, SettingType::kPick);
    }
    // The click event is optional, but when given it must be one of the kind's own events.
    if (kind.click_event) {
      EXPECT_NE(FindEvent(kind, *kind.click_event), nullptr);
    }
    // Exactly one kind, the window's, builds no control; every other kind must have a maker.
    EXPECT_EQ(kind.make_control != nullptr, kind.number != kWindowKind)
        << "every kind but the window's is a control";
  }
}

// ---- the label and button kinds ----

std::string Label(int number, const std::string& rect, const std::string& settings = "") {
  // Builds one TOML unit section; the name is 标签 plus the number, the name the tests look controls
  // up by. Label(1, "left = 0") gives "[[unit]]\nnumber = 1\nkind = \"label\"\nname =
  // \"标签1\"\nleft = 0\n\n", an empty settings string leaving only a blank line.
  return "[[unit]]\nnumber = " + std::to_string(number) + "\nkind = \"label\"\nname = \"标签" +
         std::to_string(number) + "\"\n" + rect + "\n" + settings + "\n";
}

// Three colours make two segments over the 32 rows of direction 1, 16 rows each. The first goes
// from (128, 0, 0) to (0, 128, 128), 8 per channel per row: row 8 is (64, 64, 64), row 15 is (8,
// 120, 120). The second segment joins two equal colours, so rows 16 to 31 all stay (0, 128, 128).
TEST(GradientTest, TheWorkedExample) {
  // The low byte is red here: 0x00000080 is Rgb(128, 0, 0).
  auto c = UsableColours({0x00000080, 0x00808000, 0x00808000});
  // Direction 1 with width 100 and height 32: the position is the row y, the span the height.
  auto row = [&](int y) { return GradientColour(1, 100, 32, 0, y, c); };
  EXPECT_EQ(row(0), platform::Rgb(128, 0, 0));
  EXPECT_EQ(row(8), platform::Rgb(64, 64, 64));
  EXPECT_EQ(row(15), platform::Rgb(8, 120, 120));
  EXPECT_EQ(row(16), platform::Rgb(0, 128, 128));
  EXPECT_EQ(row(31), platform::Rgb(0, 128, 128));
  // Checks every row of the first segment against the 8-per-row step, not just the sampled ones.
  for (int y = 0; y < 16; ++y)
    EXPECT_EQ(row(y), platform::Rgb(uint8_t(128 - 8 * y), uint8_t(8 * y), uint8_t(8 * y)));
}

TEST(GradientTest, AllDirectionsAndEdgeCases) {
  // Black to white over a 10 x 6 rectangle: the pixel where each direction starts is black, and
  // the position grows away from it.
  const auto bw = UsableColours({0x000000, 0xFFFFFF});
  // grey is the expected value of all three channels at (x, y) for that direction.
  struct Case {
    int direction, x, y;
    uint8_t grey;
  };
  // With one black-to-white segment, grey is 255 * p / s rounded down. Direction 1 at (0, 5) has p
  // = 5, s = 6: 1275 / 6 = 212. Direction 4 at (0, 0) has p = 9, s = 12: 2295 / 12 = 191.
  const Case cases[] = {
      {1, 3, 0, 0}, {1, 3, 3, 127}, {1, 0, 5, 212},  // s = 6: p = y
      {2, 0, 2, 0}, {2, 5, 2, 127}, {2, 9, 0, 229},  // s = 10: p = x
      {3, 0, 0, 0}, {3, 3, 3, 127}, {3, 9, 5, 255},  // s = 12: p = x + y, past the end: last
      {4, 9, 0, 0}, {4, 0, 0, 191},                  // p = (w - 1 - x) + y
      {5, 0, 5, 0}, {5, 0, 0, 212},                  // p = h - 1 - y
      {6, 9, 0, 0}, {6, 0, 0, 229},                  // p = w - 1 - x
      {7, 9, 5, 0}, {7, 6, 2, 127},                  // p = (w - 1 - x) + (h - 1 - y)
      {8, 0, 5, 0}, {8, 3, 2, 127},                  // p = x + (h - 1 - y)
  };
  // The direction and pixel are printed with each failure, since the cases share one loop.
  for (const Case& c : cases)
    EXPECT_EQ(GradientColour(c.direction, 10, 6, c.x, c.y, bw),
              platform::Rgb(c.grey, c.grey, c.grey))
        << "direction " << c.direction << " at " << c.x << "," << c.y;

  // Entries equal to kDefaultColour are dropped and the order of the others kept.
  EXPECT_EQ(UsableColours({0x123456, runtime::kDefaultColour, 0x654321}),
            (std::vector<uint32_t>{0x123456, 0x654321}))
      << "0xFF000000 entries are skipped";
  // A span smaller than the number of segments: seg = 0, every pixel the first colour.
  const auto three = UsableColours({0x0000FF, 0x00FF00, 0xFF0000});
  // Direction 1 on a 5 x 1 rectangle spans one row over two segments, so each segment gets zero
  // rows and the pixel keeps the first colour.
  EXPECT_EQ(GradientColour(1, 5, 1, 2, 0, three), 0x0000FFu);
  // A zero-high rectangle has nothing to spread over, and the first colour is returned.
  EXPECT_EQ(GradientColour(3, 5, 0, 0, 0, bw), 0x000000u) << "zero span";
  // Channels truncate toward zero going down as well as up.
  EXPECT_EQ(GradientColour(2, 3, 1, 1, 0, UsableColours({0x0000FF, 0x000000})),
            0x0000AAu);  // 255 - 85
}

// The painter's ramp gives every pixel the rule's colour: each direction (and one that is none),
// rectangles wide, tall, square and of one pixel, two and three colours.
TEST(GradientTest, TheRampGivesEachPixelTheRulesColour) {
  // One list of two colours and one of three, so both a single segment and a segment boundary are
  // walked.
  const std::vector<uint32_t> lists[] = {UsableColours({0x102030, 0xF0E0D0}),
                                         UsableColours({0x0000FF, 0x00FF00, 0xFF0000})};
  // Wide, tall, square, a single pixel and a narrow strip.
  const std::pair<int, int> sizes[] = {{37, 11}, {9, 40}, {16, 16}, {1, 1}, {2, 7}};
  for (const auto& colours : lists)
    for (auto [w, h] : sizes)
      for (int direction = 0; direction <= 9; ++direction) {
        // The ramp is built once per direction, size and list, then queried pixel by pixel.
        const runtime::GradientRamp ramp(direction, w, h, colours);
        std::set<uint32_t> shown;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            // ASSERT stops at the first mismatch instead of reporting every pixel of a wrong ramp.
            ASSERT_EQ(ramp.At(x, y), GradientColour(direction, w, h, x, y, colours))
                << "direction " << direction << ", " << w << " x " << h << " at " << x << "," << y;
            // Collects each colour the rectangle shows, for the out-of-range check below.
            shown.insert(ramp.At(x, y));
          }
        // Far outside, a colour the rectangle shows: nothing is read beyond the table.
        for (auto [x, y] : {std::pair{w + 1000, -1000}, std::pair{-1000, h + 1000}})
          EXPECT_TRUE(shown.count(ramp.At(x, y))) << "direction " << direction;
      }
}

// gradient = 2 is asked for, but two of its three colours are the default value and are dropped.
// One usable colour is left, and the label falls back to its background colour.
TEST(LabelTest, OnlyOneUsableGradientColourGivesThePlainBackground) {
  RuntimeHarness t;
  UseTestWindow(t, Label(1, "left = 0\ntop = 0\nwidth = 40\nheight = 20",
                         "caption = \"\"\ngradient = 2\nbackground_colour = 0x010203\n"
                         "gradient_colour_1 = 0xFF000000\ngradient_colour_2 = 0x00FFFFFF\n"
                         "gradient_colour_3 = 0xFF000000"));
  Loaded(t);
  // Both the first and the last pixel show the plain background, so no gradient is drawn anywhere.
  EXPECT_EQ(t.Pixel(kTest, 0, 0), 0x010203u);
  EXPECT_EQ(t.Pixel(kTest, 39, 19), 0x010203u);
}

// Border style 1 takes two rings on each side. On the 40 x 20 label at (10, 10) the text area runs
// from (12, 12) to (47, 27), 36 x 16.
TEST(LabelTest, BorderStyleOneLeavesATextAreaFourPixelsSmaller) {
  RuntimeHarness t;
  UseTestWindow(t, Label(1, "left = 10\ntop = 10\nwidth = 40\nheight = 20",
                         "caption = \"\"\nborder_style = 1\nbackground_colour = 0x010203"));
  Loaded(t);
  using namespace platform;
  // The outer ring's top-left pixel is shadow and the inner ring's dark shadow: a sunken look.
  EXPECT_EQ(t.Pixel(kTest, 10, 10), kShadow3D);
  EXPECT_EQ(t.Pixel(kTest, 11, 11), kDarkShadow3D);
  EXPECT_EQ(t.Pixel(kTest, 12, 12), 0x010203u) << "text area from (2, 2)";
  EXPECT_EQ(t.Pixel(kTest, 47, 27), 0x010203u) << "to width - 3, height - 3";
  // Bottom-right the rings are light (inner, at width - 2) and highlight (outer).
  EXPECT_EQ(t.Pixel(kTest, 48, 28), kLight3D);
  EXPECT_EQ(t.Pixel(kTest, 49, 29), kHighlight3D);
}

TEST(LabelTest, AShrunkPictureIsPlacedAsTheWindowPlacesIt) {
  // 21 x 40 into 32 x 20: the width fits and is centred first (x = 5 in a 21-wide strip), then
  // both shrink by 0.5 to 10 x 20, centred in that strip: x = 5 + 5 = 10 (not (32 - 10) / 2).
  RuntimeHarness t(platform::Size{1280, 1024}, 8);  // 8 bits: nearest scaling, exact pixels
  // A solid picture, so any covered pixel reads 0x0000FF.
  t.assets["p.bmp"] = MakeBmp(21, 40, [](int, int) { return 0x0000FFu; });
  // picture_layout = 2 is the mode whose fit-then-shrink placement the comment above traces.
  UseTestWindow(t, Label(1, "left = 0\ntop = 0\nwidth = 32\nheight = 20",
                         "caption = \"\"\nbackground_picture = \"p.bmp\"\npicture_layout = 2\n"
                         "background_colour = 0x010203"));
  Loaded(t);
  // Column 9 is just left of the shrunk picture's first column, 10.
  EXPECT_EQ(t.Pixel(kTest, 9, 0), 0x010203u);
  EXPECT_EQ(t.Pixel(kTest, 10, 0), 0x0000FFu) << "the picture's first column";
  EXPECT_EQ(t.Pixel(kTest, 19, 19), 0x0000FFu) << "its last column and row";
  // Column 20 is just past the picture's last column, 10 + 10 - 1 = 19.
  EXPECT_EQ(t.Pixel(kTest, 20, 19), 0x010203u);
}

// Border style 6 draws four-pixel bands ramped from black to white. The third frame colour is the
// default value and is dropped, leaving one segment.
TEST(LabelTest, GradientFrameBandsAreMitredAtTheCorners) {
  RuntimeHarness t;
  UseTestWindow(
      t,
      Label(
          1, "left = 0\ntop = 0\nwidth = 20\nheight = 12",
          "caption = \"\"\nborder_style = 6\nframe_width = 4\nframe_colour_1 = 0\n"
          "frame_colour_2 = 0xFFFFFF\nframe_colour_3 = 0xFF000000\nbackground_colour = 0x010203"));
  Loaded(t);
  // Builds an all-channel grey of level g.
  auto grey = [](uint8_t g) { return platform::Rgb(g, g, g); };
  struct Probe {
    int x, y;
    uint32_t colour;
  };
  // Across each band the level is 255 * d / 4 rounded down (0, 63, 127, 191) and rises left to
  // right or top to bottom. So the top band is black at its outer row and the right band (columns
  // 16 to 19) black at its inner column. In a corner the pixel goes to the band whose edge is
  // nearer. On the exact diagonal the top or bottom band takes it, as (18, 1) and (0, 11) show,
  // while (0, 10) stays the left band's black.
  const Probe probes[] = {
      {0, 0, grey(0)},     {1, 0, grey(0)},     {0, 1, grey(0)},
      {1, 1, grey(63)},    {3, 3, grey(191)},   {19, 0, grey(0)},
      {19, 1, grey(191)},  {18, 1, grey(63)},  // top band wins the diagonal
      {19, 11, grey(191)}, {18, 11, grey(191)}, {19, 10, grey(191)},
      {0, 11, grey(191)},  {0, 10, grey(0)},    {4, 4, 0x010203},
      {15, 7, 0x010203},   {16, 7, grey(0)},    {19, 7, grey(191)},
  };
  // The coordinates are printed, since all probes share one loop.
  for (const Probe& p : probes) EXPECT_EQ(t.Pixel(kTest, p.x, p.y), p.colour) << p.x << "," << p.y;
}

// The columns and rows of a rectangle that hold anything but the background colour.
struct Ink {
  // The start values mean no ink: an empty scan leaves right below left and bottom below top.
  int left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
};
// Coordinates are the window's client coordinates, so r is given where the control sits in the
// window.
Ink InkIn(RuntimeHarness& t, uint32_t window, platform::Rect r, uint32_t background) {
  // One capture of the top-level window's client area; each pixel is compared with `background`.
  auto image = t.p().CaptureClient(t.Top(window));
  Ink ink;
  for (int y = r.y; y < r.Bottom(); ++y)
    for (int x = r.x; x < r.Right(); ++x)
      if (ColourOf(image->At(x, y)) != background) {
        // Widens the box to take in every differing pixel.
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

// With no settings the label keeps the button-face background and draws its default caption.
TEST(LabelTest, ALabelWithNoSettingsShowsItsDefaultCaption) {
  RuntimeHarness t;
  UseTestWindow(t, Label(1, "left = 10\ntop = 10\nwidth = 100\nheight = 32"));
  Loaded(t);
  Ink ink = InkIn(t, kTest, {10, 10, 100, 32}, platform::kButtonFace);
  // The label's bottom-right pixel is still button face: no border is drawn.
  EXPECT_EQ(t.Pixel(kTest, 109, 41), platform::kButtonFace);
  EXPECT_LE(ink.left, 11) << "left-aligned";
  EXPECT_LT(ink.right, 10 + 30) << "two 12-pixel characters";
  // The rows free above the ink and below it within the 32-pixel label may differ by at most 3.
  EXPECT_LE(std::abs((ink.top - 10) - (41 - ink.bottom)), 3) << "vertically centred";
  auto image = t.p().CaptureClient(t.Top(kTest));
  // Only the low byte of each pixel is checked, and it must go below 0x20 somewhere in the first
  // 30 columns.
  uint32_t darkest = 0xFF;
  for (int y = 10; y < 42; ++y)
    for (int x = 10; x < 40; ++x) darkest = std::min(darkest, ColourOf(image->At(x, y)) & 0xFF);
  EXPECT_LT(darkest, 0x20u) << "black text";
}

TEST(LabelTest, SingleLinesAreCentredVerticallyAtAnySize) {
  // Character height, label height: the ink of "另" has as much room above as below, to the
  // pixel (an odd leftover puts the extra pixel below).
  const struct {
    // The font value is given as a negative height, the character height of the test's comment.
    int font, height;
  } cases[] = {{35, 40}, {12, 16}, {12, 24}, {12, 40}, {20, 30}, {48, 40}};
  for (auto c : cases) {
    SCOPED_TRACE(std::to_string(c.font) + "-pixel font, " + std::to_string(c.height) +
                 "-pixel label");
    RuntimeHarness t;
    UseTestWindow(t,
                  Label(1, "left = 0\ntop = 0\nwidth = 100\nheight = " + std::to_string(c.height),
                        "caption = \"另\"\nbackground_colour = 0xFFFFFF\nfont = { height = -" +
                            std::to_string(c.font) + ", face = \"\" }"));
    Loaded(t);
    Ink ink = InkIn(t, kTest, {0, 0, 100, c.height}, 0xFFFFFF);
    // Free rows above the first inked row and below the last. In a 40-row label with ink from row
    // 10 to row 29 that is 10 and 10.
    const int above = ink.top, below = c.height - 1 - ink.bottom;
    // A character smaller than the label must be centred to within a pixel. A larger one is cut,
    // and both cuts may differ by 2.
    if (c.font < c.height) {
      EXPECT_LE(std::abs(above - below), 1) << above << " above, " << below << " below";
    } else {
      EXPECT_LE(std::abs(above - below), 2) << "cut evenly: " << above << " above, " << below;
    }
  }
}

TEST(LabelTest, AFontsWidthStretchesItsGlyphsAndItsEscapementTurnsTheLine) {
  // Tall labels with the caption at the bottom left: a line turned by 90 degrees runs upwards
  // from there.
  auto ink_of = [](const std::string& font_fields) {
    // Each call builds its own harness, so the three fonts are drawn in separate windows.
    RuntimeHarness t;
    // Horizontal 0 and vertical 2 anchor the caption at the label's bottom left.
    UseTestWindow(t, Label(1, "left = 0\ntop = 0\nwidth = 200\nheight = 200",
                           "caption = \"礼包礼包\"\nbackground_colour = 0xFFFFFF\n"
                           "horizontal_alignment = 0\nvertical_alignment = 2\n"
                           "font = { height = -12, " +
                               font_fields + " }"));
    Loaded(t);
    return InkIn(t, kTest, {0, 0, 200, 200}, 0xFFFFFF);
  };
  // width = 0 leaves the natural width, width = 12 asks for twice the average width of 6, and
  // escapement = 900 turns the line by 90 degrees.
  const Ink natural = ink_of("width = 0"), wide = ink_of("width = 12"),
            turned = ink_of("escapement = 900");
  // The natural ink's width and height serve as the yardstick for the other two fonts.
  const int w = natural.right - natural.left + 1, h = natural.bottom - natural.top + 1;
  // Four characters must be more than three times as wide as tall, or the comparisons below mean
  // nothing.
  ASSERT_GT(w, 3 * h) << "four characters side by side";
  // The stretched line is allowed a fifth of the natural width either way around twice that width.
  EXPECT_NEAR(wide.right - wide.left + 1, 2 * w, w / 5) << "twice the average width (6)";
  EXPECT_NEAR(wide.bottom - wide.top + 1, h, 1) << "and as tall";
  // Turned, the width and height swap, within 2 pixels.
  EXPECT_NEAR(turned.bottom - turned.top + 1, w, 2) << "turned: as tall as the line was wide";
  EXPECT_NEAR(turned.right - turned.left + 1, h, 2);
  // The turned line starts near the same left edge and rises from it, its ink ending no lower than
  // the natural ink's top.
  EXPECT_LE(turned.left, natural.left + 4) << "from the same reference point, upwards";
  EXPECT_LE(turned.bottom, natural.top + 2);
}

TEST(LabelTest, LongCaptionsAreCutWithoutEllipsisAndDoubleAmpersandsDrawOne) {
  RuntimeHarness t;
  // The same long caption goes into a 30-pixel and a 300-pixel label.
  const std::string text = "caption = \"礼包礼包礼包礼包礼包\"\nbackground_colour = 0xFFFFFF";
  UseTestWindow(t, Label(1, "left = 0\ntop = 0\nwidth = 30\nheight = 20", text) +
                       Label(2, "left = 0\ntop = 40\nwidth = 300\nheight = 20", text) +
                       Label(3, "left = 0\ntop = 80\nwidth = 100\nheight = 20",
                             "caption = \"A&&B\"\nbackground_colour = 0xFFFFFF") +
                       Label(4, "left = 0\ntop = 120\nwidth = 100\nheight = 20",
                             "caption = \"A&B\"\nbackground_colour = 0xFFFFFF"));
  Loaded(t);
  auto image = t.p().CaptureClient(t.Top(kTest));
  // The narrow label's pixels equal the first 30 columns of the wide one 40 rows lower. So the
  // text is cut, with no ellipsis drawn in.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(image->At(x, y), image->At(x, y + 40)) << "the short label shows the long one cut";
  // Label 3's "A&&B" draws an ampersand. Label 4's "A&B" draws only "AB", the single ampersand
  // marking a mnemonic.
  Ink amp = InkIn(t, kTest, {0, 80, 100, 20}, 0xFFFFFF);
  Ink mnemonic = InkIn(t, kTest, {0, 120, 100, 20}, 0xFFFFFF);
  EXPECT_GT(amp.right - amp.left, mnemonic.right - mnemonic.left) << "\"A&B\" is wider than \"AB\"";
}

TEST(LabelTest, TheHeadingsShowTheirGradients) {
  RuntimeHarness t;
  // Runs the program's own forms rather than the test window.
  runtime::Runtime& rt = t.Start();
  // Steps queued with Then run in order while RunProgram below is running. The first click opens
  // the gift window, so probes of both windows can run in the next step.
  t.backend().Then([&] { t.Click(kMain, "按钮1"); });
  t.backend().Then([&] {
    struct Probe {
      uint32_t window;
      const char* label;
      int x, y;
      uint32_t colour;
    };
    // Offsets are relative to each label's rectangle. The first four probes are rows 0, 8, 16 and
    // 31 of the worked example above.
    const Probe probes[] = {
        {kMain, "标签1", 0, 0, platform::Rgb(128, 0, 0)},
        {kMain, "标签1", 1, 8, platform::Rgb(64, 64, 64)},
        {kMain, "标签1", 1, 16, platform::Rgb(0, 128, 128)},
        {kMain, "标签1", 511, 31, platform::Rgb(0, 128, 128)},
        {kMain, "标签3", 103, 0, platform::Rgb(255, 0, 0)},
        {kMain, "标签3", 51, 0, platform::Rgb(255, 255, 255)},
        {kGifts, "标签1", 0, 0, platform::Rgb(0, 128, 128)},
        {kGifts, "标签1", 0, 8, platform::Rgb(255, 255, 255)},
        {kGifts, "标签1", 0, 15, platform::Rgb(144, 32, 32)},
        {kGifts, "标签3", 0, 0, platform::Rgb(0, 255, 255)},
        {kGifts, "标签3", 92, 0, platform::Rgb(255, 255, 255)},
        {kGifts, "标签3", 183, 0, platform::Rgb(3, 130, 130)},
        {kGifts, "标签5", 191, 0, platform::Rgb(128, 128, 128)},
        {kGifts, "标签5", 95, 0, platform::Rgb(255, 255, 255)},
        {kGifts, "标签5", 0, 0, platform::Rgb(130, 130, 130)},
        {kGifts, "标签8", 671, 0, platform::Rgb(255, 0, 0)},
        {kGifts, "标签8", 335, 0, platform::Rgb(0, 128, 128)},
        {kGifts, "标签10", 551, 0, platform::Rgb(0, 128, 128)},
        {kGifts, "标签10", 551, 20, platform::Rgb(255, 255, 255)},
        {kGifts, "标签10", 551, 39, platform::Rgb(135, 135, 135)},
    };
    for (const Probe& p : probes) {
      // ChildRect gives the label's rectangle inside its window, to which the offsets are added.
      platform::Rect r = t.p().ChildRect(t.Control(p.window, p.label));
      EXPECT_EQ(t.Pixel(p.window, r.x + p.x, r.y + p.y), p.colour)
          << p.label << " " << p.x << "," << p.y;
    }
    // 标签4: a sunken edge around a button-face box with magenta text.
    platform::Rect r = t.p().ChildRect(t.Control(kMain, "标签4"));
    // The sunken edge's outer corner pixel is shadow.
    EXPECT_EQ(t.Pixel(kMain, r.x, r.y), platform::kShadow3D);
    // Two pixels in from the right and top edges, inside the edge, shows the box's button face.
    EXPECT_EQ(t.Pixel(kMain, r.Right() - 3, r.y + 2), platform::kButtonFace);
    // The first Escape closes the gift window, and the next step's Escape closes the main window,
    // so the run can end with 0.
    t.backend().Key(platform::key::kEscape);
  });
  t.backend().Then([&] { t.backend().Key(platform::key::kEscape); });
  // Returns only once both queued Escapes have closed the windows.
  EXPECT_EQ(rt.RunProgram(StartUp), 0);
}

// Shared by the handlers below; each test clears it first because it outlives a test.
std::vector<int> g_presses;
// The three ints are whatever the event passes; only the call is recorded.
void FirstPressed(int32_t, int32_t, int32_t) { g_presses.push_back(1); }
void SecondPressed(int32_t, int32_t, int32_t) { g_presses.push_back(2); }
void Clicked() { g_presses.push_back(0); }

TEST(LabelTest, TheControlStoredFirstIsOnTopForPaintingAndTheMouse) {
  // Cleared first, since earlier tests may have left presses behind.
  g_presses.clear();
  RuntimeHarness t;
  // The labels overlap on 20..39 in both directions. Event -1 of each is bound to key 1 or key 2.
  UseTestWindow(
      t,
      Label(1, "left = 0\ntop = 0\nwidth = 40\nheight = 40",
            "caption = \"\"\nbackground_colour = 0x0000FF\nevents = [{ event = -1, key = 1 }]") +
          Label(
              2, "left = 20\ntop = 20\nwidth = 40\nheight = 40",
              "caption = \"\"\nbackground_colour = 0xFF0000\nevents = [{ event = -1, key = 2 }]"));
  // Keys 1 and 2 resolve the bindings of labels 1 and 2.
  t.handlers = {runtime::Handler<&FirstPressed>(1, "FirstPressed"),
                runtime::Handler<&SecondPressed>(2, "SecondPressed")};
  Loaded(t);
  // In the overlap the first label's colour shows, so it is painted on top.
  EXPECT_EQ(t.Pixel(kTest, 30, 30), 0x0000FFu);
  EXPECT_EQ(t.Pixel(kTest, 50, 50), 0xFF0000u);
  // (30, 30) lies in the overlap and (50, 50) only in label 2.
  t.backend().Then([&] {
    t.backend().Click(t.Top(kTest), {30, 30});
    t.backend().Click(t.Top(kTest), {50, 50});
  });
  // Runs the loop until the queued clicks are used up.
  t.h.RunLoop();
  // The overlap click went to label 1, the first stored, and the other to label 2.
  EXPECT_EQ(g_presses, (std::vector<int>{1, 2}));
}

TEST(LabelTest, MousePointersFollowTheUnitUnderThePointer) {
  RuntimeHarness t;
  // Pointer 14 is a stock pointer; a file name loads a cursor from the assets.
  UseTestWindow(t, Label(1, "left = 0\ntop = 0\nwidth = 40\nheight = 40", "mouse_pointer = 14") +
                       Label(2, "left = 100\ntop = 0\nwidth = 40\nheight = 40",
                             "mouse_pointer = \"program_icon.ico\""));
  Loaded(t);
  // Moves the mouse, then reads the pointer the backend shows for the window.
  auto pointer_at = [&](platform::Point p) {
    t.backend().MouseMove(t.Top(kTest), p);
    return t.backend().Find(t.Top(kTest))->cursor;
  };
  // Pointer 14 gives the stock hand.
  EXPECT_EQ(pointer_at({10, 10}).stock, platform::StockPointer::kHand) << "the hand";
  EXPECT_TRUE(pointer_at({110, 10}).image) << "a custom cursor file";
  // Outside every unit the window's own pointer applies: no stock pointer and no image.
  EXPECT_EQ(pointer_at({300, 100}).stock, platform::StockPointer::kNone)
      << "the window's own: the class arrow";
  EXPECT_FALSE(pointer_at({300, 100}).image);
}

TEST(ButtonTest, PicturesAndDefaultButtons) {
  g_presses.clear();
  RuntimeHarness t;
  // Bytes the picture loader cannot decode, per the message at the check below.
  t.assets["bad.png"] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};
  // Button 1 is button_type 1, the default button, with its click event 0 bound to key 1.
  UseTestWindow(
      t,
      "[[unit]]\nnumber = 1\nkind = \"button\"\nleft = 0\ntop = 0\nwidth = 80\nheight = 30\n"
      "button_type = 1\ncaption = \"&OK\"\nevents = [{ event = 0, key = 1 }]\n"
      "[[unit]]\nnumber = 2\nkind = \"button\"\nleft = 100\ntop = 0\nwidth = 80\nheight = 30\n"
      "picture = \"program_icon.ico\"\n"
      "[[unit]]\nnumber = 3\nkind = \"button\"\nleft = 200\ntop = 0\nwidth = 80\nheight = 30\n"
      "picture = \"bad.png\"\ncaption = \"text\"\n");
  t.handlers = {runtime::Handler<&Clicked>(1, "Clicked")};
  Loaded(t);
  // The default button gets a dark window-frame outline at its corner.
  EXPECT_EQ(t.Pixel(kTest, 0, 0), platform::kWindowFrame) << "the default button's dark frame";
  EXPECT_EQ(t.Pixel(kTest, 100, 0), platform::kLight3D) << "a normal button's raised edge";
  // The rectangle is button 2 inset by two pixels on each side, clear of its edge.
  Ink icon = InkIn(t, kTest, {102, 2, 76, 26}, platform::kButtonFace);
  EXPECT_GE(icon.right - icon.left, 20) << "the icon is drawn";
  // Button 3's caption is drawn although its picture failed.
  Ink text = InkIn(t, kTest, {202, 2, 76, 26}, platform::kButtonFace);
  EXPECT_GT(text.right, text.left) << "undecodable data leaves a text button";
  // Return is pressed on the window, not on a button.
  t.backend().Then([&] { t.backend().Key(platform::key::kReturn); });
  t.h.RunLoop();
  // The single 0 is from Clicked, so Enter reached button 1's click event.
  EXPECT_EQ(g_presses, (std::vector<int>{0})) << "Enter clicks the default button";
}

}  // namespace
