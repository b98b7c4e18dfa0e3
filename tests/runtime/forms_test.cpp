// Form descriptions: the loader's checks, and windows built from small test forms.
#include "program/program.h"
#include "runtime/form_loader.h"
#include "runtime/program_interface.h"
#include "runtime/resources.h"
#include "tests/support/runtime_support.h"

namespace {

using namespace test;
using runtime::Bytes;

// One broken form and the start of the error the loader must give for it. Only a prefix is
// checked, so an entry such as "f.toml:5: " fixes the file and line of a parse error but leaves
// its wording free.
struct BrokenForm {
  const char* text;
  const char* error;
};

// Each case hands LoadForm a form with a single fault. The loader must return no form and an error
// that begins with the file name and the line to blame. For a reused unit number that is the line
// of the second number key (5). For an unknown kind it is the kind line (4), and for a misplaced
// first unit it is the unit's header (2).
TEST(FormLoaderTest, BrokenFormsAreRefusedWithFileAndLine) {
  const BrokenForm cases[] = {
      {"window = 0x52010077\n[[unit]]\nnumber = 1\nkind = \"window\"\ncolour = 3\n",
       "f.toml:5: unknown key \"colour\" for a window"},
      {"window = 0x52010077\n[[unit]]\nnumber = 1\nkind = \"window\"\ntitle = 3\n",
       "f.toml:5: title must be a text"},
      {"window = 0x52010077\n[[unit]]\nnumber = 1\nkind = \"window\"\nborder_style = 7\n",
       "f.toml:5: border_style must be 0 to 6, not 7"},
      {"window = 0x52010077\n[[unit]]\nnumber = 1\nkind = \"window\"\n[[unit]]\nnumber = 1\nkind = "
       "\"label\"\n",
       "f.toml:5: unit number 0x1 is used twice"},
      {"window = 0x52010077\n[[unit]]\nnumber = 1\nkind = \"slider\"\n",
       "f.toml:4: unknown kind \"slider\""},
      {"window = 0x52010077\n[[unit]]\nnumber = 1\nkind = \"window\"\nbackground_picture = "
       "\"nope.jpg\"\n",
       "f.toml:5: unknown asset \"nope.jpg\""},
      {"window = 0x52010077\n[[unit]]\nnumber = 1\nkind = \"window\"\n[[unit]]\nnumber = 2\nkind = "
       "\"label\"\nfont = \"0011\"\n",
       "f.toml:8: a font record must be 60 bytes, not 2"},
      {"window = 0x52010077\n[[unit]]\nnumber = 1\nkind = \"window\"\nvisible = \"yes\"\n",
       "f.toml:5: visible must be true or false"},
      {"window = 0x52010077\n[[unit]]\nnumber = 1\nkind = \"window\"\nbackground_colour = "
       "0x01000000\n",
       "f.toml:5: background_colour must be 0x00BBGGRR or 0xFF000000"},
      {"window = 0x52010077\n[[unit]]\nnumber = 1\nkind = \"window\"\nevents = [{ event = 9, key = "
       "1 }]\n",
       "f.toml:5: a window has no event 9"},
      {"window = 0x52010077\n[[unit]]\nnumber = 1\nkind = \"label\"\n",
       "f.toml:2: the first unit must be the window itself"},
      {"window = 0x52010077\ntitle = 1\n", "f.toml:2: unknown key \"title\""},
      {"window = 0x52010077\n[[unit]]\nnumber = 1\nkind = \"window\"\ntitle = \"unclosed\n",
       "f.toml:5: "},
      {"window = 0x52010077\n[[unit]]\nnumber = 1\nkind = \"window\"\nleft = 4294967296\n",
       "f.toml:5: left does not fit 32 bits"},
      // A number with a fraction or an exponent is no integer, however large.
      {"window = 0x52010077\n[[unit]]\nnumber = 1\nkind = \"window\"\nwidth = 7E30\n",
       "f.toml:5: width must be an integer"},
      {"window = 0x52010077\n[[unit]]\nnumber = 1\nkind = \"window\"\nwidth = 2.5\n",
       "f.toml:5: width must be an integer"},
      {"window = 0x52010077\n[[unit]]\nnumber = 1\nkind = \"window\"\n[[unit]]\nnumber = 2\nkind = "
       "\"label\"\nfont = \"zz11\"\n",
       "f.toml:8: a font record must be hex digits"},
      // Characters beyond ASCII outside a string, one from each range the parser's test for
      // spaces once left undefined (the sanitizer build stops at it): a parse error, no more.
      {"window = 0x520\"\u0190\"\n", "f.toml:1: "},
      {"window = 0x52010077\n[[unit]]\nnumber = 1\u3002\n", "f.toml:3: "},
      {"window = 0x52010077 \ufb30\n", "f.toml:1: "},
      {"\u00e9 = 1\n", "f.toml:1: "},
  };
  // No name resolves to an asset, so any background_picture is unknown. The forms that reach other
  // checks need no assets.
  auto assets = [](std::string_view) -> const Bytes* { return nullptr; };
  for (const BrokenForm& c : cases) {
    runtime::FormLoadResult r = runtime::LoadForm("f.toml", c.text, assets);
    EXPECT_FALSE(r.form) << c.text;
    // rfind starting at position 0 can match only at the very start. It gives 0 exactly when
    // r.error begins with c.error, and npos otherwise.
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << "got: " << r.error;
  }
}

// The real forms as a user meets them: titles, frames, client sizes and what each control reads
// (a screen reader's names: captions, or a kind's default caption where a unit gives none).
TEST(FormLoaderTest, TheRealFormsShowWhatTheUserSees) {
  RuntimeHarness t;
  runtime::Runtime& rt = t.Start();
  // Returns the accessible names of the direct children of the top-level node whose id is top. A
  // window absent from the tree gives an empty list.
  auto names = [&](platform::WindowId top) {
    std::vector<std::string> out;
    for (const platform::AccessibleNode& w : t.p().AccessibleTree().children)
      if (w.id == top)
        for (const platform::AccessibleNode& c : w.children) out.push_back(c.name);
    return out;
  };
  // Steps queued with Then run in order inside RunProgram's loop, each after the input of the step
  // before has been handled. That is why the click here is answered by the gifts window in the
  // next step. The last two steps press Escape, after which RunProgram must return 0.
  t.backend().Then([&] {
    const platform::WindowId main = t.Top(kMain);
    EXPECT_EQ(t.p().Title(main), "蓝砂纪礼包大全");
    EXPECT_EQ(t.p().Style(main)->frame, platform::FrameKind::kFixed)
        << "border style 2, the default";
    // The client rectangle is in the window's own coordinates, so it always starts at 0, 0. Only
    // its size tells anything here.
    EXPECT_EQ(t.p().ClientRect(main), (platform::Rect{0, 0, 580, 449}));
    // Top to bottom, then left to right; 标签2 gives no caption of its own and reads "标签".
    EXPECT_EQ(names(main), (std::vector<std::string>{"本礼包大全由蓝砂纪58区玩家棠棠整理", "标签",
                                                     "玩家交流群 246813579", "单击我获取礼包",
                                                     "联系QQ 1357924680"}));
    t.Click(kMain, "按钮1");
  });
  t.backend().Then([&] {
    const platform::WindowId gifts = t.Top(kGifts);
    EXPECT_EQ(t.p().Title(gifts), "部分礼包仅供参考");
    EXPECT_EQ(t.p().ClientRect(gifts), (platform::Rect{0, 0, 724, 376}));
    // Eleven children, matching the eleven captions the gifts window contributes in the
    // drawn-texts test below.
    EXPECT_EQ(names(gifts).size(), 11u);
    t.backend().Key(platform::key::kEscape);
  });
  t.backend().Then([&] { t.backend().Key(platform::key::kEscape); });
  EXPECT_EQ(rt.RunProgram(StartUp), 0);
}

// An empty title keeps the caption bar and system menu. control_box = false drops both when the
// title is empty. With a title, the caption stays but the menu goes. border_style 0 removes both
// even with a title.
TEST(WindowBuildTest, CaptionRulesForEmptyTitles) {
  struct Case {
    const char* settings;
    bool caption, system_menu;
  };
  for (Case c :
       {Case{"title = \"\"", true, true}, Case{"title = \"\"\ncontrol_box = false", false, false},
        Case{"title = \"t\"\ncontrol_box = false", true, false},
        Case{"border_style = 0\ntitle = \"t\"", false, false}}) {
    RuntimeHarness t;
    // The case's keys follow width and height, so every case describes the same 200 x 100 window.
    t.UseTestWindow(std::string("width = 200\nheight = 100\n") + c.settings);
    ASSERT_TRUE(t.LoadTestWindow());
    const platform::WindowStyle* s = t.p().Style(t.Top(kTest));
    EXPECT_EQ(s->caption, c.caption) << c.settings;
    EXPECT_EQ(s->system_menu, c.system_menu) << c.settings;
  }
}

TEST(WindowBuildTest, PictureLayouts) {
  const uint32_t kBack = 0x00123456;
  auto coded = [](int x, int y) { return platform::Rgb(uint8_t(x), uint8_t(y), 7); };
  struct Case {
    const char* name;
    int pw, ph, layout, cw, ch;
    std::vector<std::pair<platform::Point, uint32_t>> pixels;
  };
  // Traces of the cases. Tiled: 249 % 100 = 49 and 149 % 60 = 29. Shrunk: 1000 x 200 into 500 x
  // 400 halves the picture to 500 x 100, centred at rows 150 to 249. Client (2, 248) then reads
  // source (4, (248 - 150) * 2 = 196). Stretched: 50 into 250 x 150 maps the last pixel to (49,
  // 49).
  const Case cases[] = {
      {"tiled, smaller than the client",
       100,
       60,
       1,
       250,
       150,
       {{{0, 0}, coded(0, 0)},
        {{99, 59}, coded(99, 59)},
        {{100, 60}, coded(0, 0)},
        {{249, 149}, coded(49, 29)},
        {{210, 130}, coded(10, 10)}}},
      {"tiled, exactly as large",
       250,
       150,
       1,
       250,
       150,
       {{{249, 149}, coded(249, 149)}, {{0, 0}, coded(0, 0)}}},
      {"natural size at the top left",
       100,
       60,
       0,
       250,
       150,
       {{{99, 59}, coded(99, 59)}, {{100, 10}, kBack}, {{10, 60}, kBack}}},
      {"1000 x 200 shrunk into 500 x 400",
       1000,
       200,
       2,
       500,
       400,
       {{{250, 149}, kBack},
        {{250, 250}, kBack},
        {{0, 150}, coded(0, 0)},
        {{2, 248}, coded(4, 196)}}},
      {"stretched", 50, 50, 3, 250, 150, {{{0, 0}, coded(0, 0)}, {{249, 149}, coded(49, 49)}}},
      {"any other layout", 50, 50, 9, 250, 150, {{{0, 0}, kBack}, {{249, 149}, kBack}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RuntimeHarness t(platform::Size{1280, 1024}, 8);  // 8 bits: nearest scaling, exact pixels
    t.assets["p.bmp"] = MakeBmp(c.pw, c.ph, [&](int x, int y) { return coded(x % 256, y % 256); });
    t.UseTestWindow(
        "width = " + std::to_string(c.cw + 6) + "\nheight = " + std::to_string(c.ch + 25) +
        "\nbackground_picture = \"p.bmp\"\nbackground_colour = 0x123456\npicture_layout = " +
        std::to_string(c.layout));
    ASSERT_TRUE(t.LoadTestWindow());
    EXPECT_EQ(t.p().ClientRect(t.Top(kTest)), (platform::Rect{0, 0, c.cw, c.ch}));
    // Points are client coordinates. Each is compared with the whole colour value, background
    // included.
    for (auto [p, colour] : c.pixels)
      EXPECT_EQ(t.Pixel(kTest, p.x, p.y), colour) << p.x << "," << p.y;
  }
}

TEST(WindowBuildTest, AnUndecodablePictureLeavesTheBackgroundColour) {
  RuntimeHarness t;
  // Five bytes that do not decode as a picture. Loading must still succeed.
  t.assets["bad.jpg"] = {0xFF, 0xD8, 0xFF, 0x00, 0x01};
  t.UseTestWindow(
      "width = 106\nheight = 125\nbackground_picture = \"bad.jpg\"\nbackground_colour = 0x00FF00");
  ASSERT_TRUE(t.LoadTestWindow());
  // The outer 106 x 125 leaves a 100 x 100 client, so (50, 50) is its middle.
  EXPECT_EQ(t.Pixel(kTest, 50, 50), 0x00FF00u);
}

// Rows 444 to 448 of the 449-row client must repeat rows 0 to 4. In other words, the background
// picture repeats every 444 rows instead of leaving the last rows to the background colour.
TEST(WindowBuildTest, TheMainWindowPictureTilesIntoTheRowsBelowIt) {
  RuntimeHarness t;
  runtime::Runtime& rt = t.Start();
  rt.InitRuntime();
  rt.LoadStartWindow(kMain);
  auto image = t.p().CaptureClient(t.Top(kMain));
  ASSERT_TRUE(image);
  for (int y : {444, 446, 448})
    for (int x : {5, 200, 579}) {
      if ((x == 5 && y > 415) || (x == 579 && y < 441)) continue;  // 标签3 and 按钮1 lie there
      EXPECT_EQ(image->At(x, y), image->At(x, y - 444)) << x << "," << y;
    }
}

TEST(WindowBuildTest, TheMainWindowRepaintedWholeLooksAsItFirstDid) {
  // The decoded picture is not kept once drawn: painting the window again decodes it anew.
  RuntimeHarness t;
  runtime::Runtime& rt = t.Start();
  rt.InitRuntime();
  rt.LoadStartWindow(kMain);
  const platform::WindowId main = t.Top(kMain);
  // CaptureClient gives an image by value. Comparing the pixels before and after Invalidate shows
  // the second paint redrew the picture identically.
  const platform::Image first = *t.p().CaptureClient(main);
  t.p().Invalidate(main);
  const platform::Image again = *t.p().CaptureClient(main);
  EXPECT_TRUE(first.pixels == again.pixels);
}

}  // namespace

namespace {

// The same borderless 106 x 125 window is built once with the backend able to shape windows and
// once without. The topmost flag and drag behaviour must not depend on it.
TEST(WindowBuildTest, ShapesDragAnywhereAndTopmost) {
  for (bool shaping : {true, false}) {
    SCOPED_TRACE(shaping ? "a system that shapes windows" : "one that cannot");
    RuntimeHarness t;
    t.backend().capabilities.shaping = shaping;
    t.UseTestWindow(
        "width = 106\nheight = 125\nshape = 3\ndrag_anywhere = true\nalways_on_top = true\n"
        "border_style = 0");
    ASSERT_TRUE(t.LoadTestWindow());
    const auto* record = t.backend().Find(t.Top(kTest));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->spec.style.topmost);
    // A ring: the middle row has two spans, left and right of the hole; the top row one. Where
    // the system cannot shape, the window stays whole.
    int middle = 0, top = 0;
    // Counts shape rectangles starting on row 62, the middle of the 125 rows, and on row 0.
    for (const platform::Rect& r : record->shape) {
      middle += r.y == 62;
      top += r.y == 0;
    }
    EXPECT_EQ(middle, shaping ? 2 : 0);
    EXPECT_EQ(top, shaping ? 1 : 0);
    // The press at (50, 10) lies in the ring's band. Either way it must start exactly one move
    // drag.
    t.backend().Then([&] { t.backend().Click(t.Top(kTest), {50, 10}); });
    t.h.RunLoop();
    EXPECT_EQ(t.backend().move_drags, 1) << "a press on the client area moves the window";
  }
}

// Buttons 1 to 3 get focus_order 2, 1, 0, so focus starts on 按钮3 and Tab walks 按钮3, 按钮2, 按钮1. The
// third Tab wraps back to 按钮3, and Shift+Tab steps back to 按钮1.
TEST(WindowBuildTest, TabMovesTheFocusInFocusOrder) {
  RuntimeHarness t;
  std::string buttons;
  for (int i = 1; i <= 3; ++i)
    buttons += "[[unit]]\nnumber = " + std::to_string(i) + "\nkind = \"button\"\nname = \"按钮" +
               std::to_string(i) + "\"\nleft = " + std::to_string(i * 30) +
               "\ntop = 0\nwidth = 20\nheight = 20\ntakes_focus = true\n"
               "focus_order = " +
               std::to_string(3 - i) + "\n";
  t.UseTestWindow("width = 206\nheight = 125", buttons);
  ASSERT_TRUE(t.LoadTestWindow());
  std::vector<platform::WindowId> seen;
  // Records which window holds the focus at the moment the step runs.
  auto focus = [&] { seen.push_back(t.p().Focus()); };
  focus();
  // Each key is handled after its step; the next step sees where the focus went.
  for (uint32_t mods : {0u, 0u, 0u, uint32_t(platform::kShift)}) {
    // mods is copied into the step because the loop variable is gone by the time RunLoop runs it.
    t.backend().Then([&, mods] { t.backend().Key(platform::key::kTab, mods); });
    t.backend().Then(focus);
  }
  t.h.RunLoop();
  auto b = [&](const char* name) { return t.Control(kTest, name); };
  EXPECT_EQ(seen, (std::vector<platform::WindowId>{b("按钮3"), b("按钮2"), b("按钮1"), b("按钮3"),
                                                   b("按钮1")}));
}

}  // namespace

namespace {

// What the start draws ahead of the windows still to come: every caption a unit draws, with the
// font it draws it in, and nothing the system draws (the titles).
TEST(FormLoaderTest, TheTextsDrawnAheadAreTheCaptionsInTheirFonts) {
  // The forms are read from the program's embedded configuration without starting a runtime. An
  // empty error means every form loaded.
  const runtime::FormsRead read = runtime::ReadForms(runtime::EmbeddedConfig(ProgramHandlers()));
  ASSERT_EQ(read.error, "");
  // TextsOf lists each caption a unit draws, paired with its font record. This lets the texts be
  // drawn before their windows exist.
  const std::vector<platform::FontText> texts = runtime::TextsOf(read.forms);
  auto find = [&](const std::string& text) {
    return std::find_if(texts.begin(), texts.end(),
                        [&](const platform::FontText& t) { return t.text == text; });
  };
  ASSERT_NE(find("单击我获取礼包"), texts.end());
  EXPECT_TRUE(find("单击我获取礼包")->font.underline());
  EXPECT_EQ(find("单击我获取礼包")->font.face(), "宋体");
  ASSERT_NE(find("玩家交流群 246813579"), texts.end());
  EXPECT_EQ(find("玩家交流群 246813579")->font.pixel_height(), 12);
  // Window titles must be absent: the system draws them, not the runtime.
  EXPECT_EQ(find("蓝砂纪礼包大全"), texts.end()) << "a title, which the system draws";
  EXPECT_EQ(find("部分礼包仅供参考"), texts.end()) << "a title, which the system draws";
  // The main window's five captions and the gift-sources window's eleven.
  EXPECT_EQ(texts.size(), 5u + 11u);
}

}  // namespace
