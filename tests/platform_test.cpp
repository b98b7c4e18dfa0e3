// The windowing layer on the headless backend: input rules, the push button, the queue,
// stacking, and the canvas to the pixel.

#include "platform/controls/error_box.h"
#include "platform/controls/push_button.h"
#include "platform/core/metrics.h"
#include "platform/draw/pango/pango_text_engine.h"
#include "platform/system/system.h"
#include "tests/test_support.h"

namespace {

using namespace platform;
using test::ColourOf;
using test::HeadlessPlatform;

// Records the messages it receives and fills itself with one colour.
struct Recorder : WindowHandler {
  // Not owned; the vector belongs to the test.
  std::vector<Message>* log;
  Colour colour;
  Recorder(std::vector<Message>* l, Colour c) : log(l), colour(c) {}
  // Every message is logged whatever its type, and 1 is returned for each, so the log shows
  // exactly what reached this window.
  int32_t OnMessage(Platform&, const Message& m) override {
    log->push_back(m);
    return 1;
  }
  // Paints the whole client rectangle, so a pixel read back from a capture tells which window is
  // uppermost at that point.
  void Paint(Platform& p, WindowId id, Canvas& c) override { c.FillRect(p.ClientRect(id), colour); }
};

// Counts the logged messages of one type, so the tests compare counts rather than exact sequences.
int Count(const std::vector<Message>& log, MessageType t) {
  return int(std::count_if(log.begin(), log.end(), [t](const Message& m) { return m.type == t; }));
}

// The last two values of a rectangle are width and height, as ClientRectFor below shows.
WindowId MakeTop(Platform& p, std::unique_ptr<WindowHandler> h = nullptr) {
  TopLevelSpec spec{"窗口", "", {}, {100, 100, 206, 125}};
  spec.handler = std::move(h);
  return p.CreateTopLevel(std::move(spec));
}

// With the default style the client area is inset 3 pixels on the left, right and bottom and 22 at
// the top: 586 - 3 - 3 = 580 wide and 474 - 22 - 3 = 449 high. A frameless window keeps its whole
// rectangle. The sizable tool window with a client edge loses 6 on three sides and 22 on top,
// giving 100 - 12 = 88 by 100 - 28 = 72.
TEST(PlatformTest, ClientAreaFollowsTheFixedMetrics) {
  EXPECT_EQ(ClientRectFor({}, {0, 0, 586, 474}), (Rect{3, 22, 580, 449}));
  WindowStyle none;
  none.frame = FrameKind::kNone;
  EXPECT_EQ(ClientRectFor(none, {0, 0, 586, 474}), (Rect{0, 0, 586, 474}));
  WindowStyle tool;
  tool.frame = FrameKind::kSizable;
  tool.tool_window = true;
  tool.client_edge = true;
  EXPECT_EQ(ClientRectFor(tool, {0, 0, 100, 100}), (Rect{6, 22, 88, 72}));
}

// The child covers x 10 to 59 and y 10 to 29 of the top's client area. So the first click at (20,
// 15) and the move to (30, 15) land on it, the click at (150, 80) lands on the top beside it, and
// the space goes to the focused child.
TEST(PlatformTest, DisabledWindowsGetNoInputAtAll) {
  std::vector<Message> top_log, child_log;
  HeadlessPlatform h;
  Platform& p = *h.platform;
  WindowId top = MakeTop(p, std::make_unique<Recorder>(&top_log, 0));
  WindowId child = p.CreateChild(
      {top, {10, 10, 50, 20}, 0, false, true, std::make_unique<Recorder>(&child_log, 0)});
  p.Show(child, ShowMode::kNormal);
  p.Show(top, ShowMode::kNormal);
  p.SetFocus(child);
  auto input = [&] {
    h.backend->Click(top, {20, 15});
    h.backend->Click(top, {150, 80});
    h.backend->Key(key::kSpace, 0, " ");
    h.backend->MouseMove(top, {30, 15});
  };
  // Sums only input messages, so creation, focus and activation traffic stay out of the
  // comparison.
  auto input_count = [](const std::vector<Message>& log) {
    int n = 0;
    for (auto t : {MessageType::kMouseDown, MessageType::kMouseUp, MessageType::kKeyDown,
                   MessageType::kKeyUp, MessageType::kChar, MessageType::kMouseMove})
      n += Count(log, t);
    return n;
  };
  // The hook is still called when the input is then refused, which is what the counts below
  // measure.
  int activations = 0;
  p.SetActivationHook([&](WindowId) { ++activations; });

  // Disabling the top alone also shuts out its enabled child, so neither log may see any input.
  p.Enable(top, false);
  h.backend->Then(input);
  h.RunLoop();
  EXPECT_EQ(input_count(top_log) + input_count(child_log), 0);
  EXPECT_EQ(activations, 4) << "the activation and the press of each click both ask";

  // Now only the child is disabled. The click on it must not fall through to the parent, so the
  // top gets a single press.
  p.Enable(top, true);
  p.Enable(child, false);
  top_log.clear();
  child_log.clear();
  h.backend->Then(input);
  h.RunLoop();
  EXPECT_EQ(input_count(child_log), 0);
  EXPECT_EQ(Count(top_log, MessageType::kMouseDown), 1) << "only the click beside the child";

  // Across the second round and this close attempt the hook count grows by one only. The close
  // request itself never reaches the disabled window's handler.
  p.Enable(top, false);
  h.backend->Then([&] { h.backend->Close(top); });
  h.RunLoop();
  EXPECT_EQ(Count(top_log, MessageType::kCloseRequest), 0) << "a disabled window refuses to close";
  EXPECT_EQ(activations, 5);
}

// One scripted input against a push button. It holds whether the button starts disabled, the input
// sent through the backend in top-level client coordinates, and how many kCommand messages the
// parent must receive.
struct ButtonCase {
  const char* name;
  bool disabled;
  std::function<void(HeadlessBackend&, WindowId)> input;
  int clicks;
};

// The button covers x 10 to 89 and y 10 to 39, so (30, 20) and (31, 21) are inside and (150, 100)
// is outside. A click counts only when a left press and its release both happen inside, or when a
// space is pressed and released while the button has the focus.
TEST(PlatformTest, PushButtonReportsClicksOnlyForCompletePresses) {
  const ButtonCase cases[] = {
      {"press and release inside", false,
       [](auto& b, WindowId t) {
         b.Click(t, {30, 20});
       },
       1},
      {"space with the focus", false, [](auto& b, WindowId) { b.Key(key::kSpace, 0, " "); }, 1},
      {"released outside", false,
       [](auto& b, WindowId t) {
         b.MouseDown(t, {30, 20});
         b.MouseMove(t, {150, 100});
         b.MouseUp(t, {150, 100});
       },
       0},
      {"left and back before release", false,
       [](auto& b, WindowId t) {
         b.MouseDown(t, {30, 20});
         b.MouseMove(t, {150, 100});
         b.MouseMove(t, {31, 21});
         b.MouseUp(t, {31, 21});
       },
       1},
      {"right button", false,
       [](auto& b, WindowId t) {
         b.Click(t, {30, 20}, MouseButton::kRight);
       },
       0},
      {"space never released", false, [](auto& b, WindowId) { b.KeyDown(key::kSpace, 0, " "); }, 0},
      {"disabled, click", true,
       [](auto& b, WindowId t) {
         b.Click(t, {30, 20});
       },
       0},
      {"disabled, space", true, [](auto& b, WindowId) { b.Key(key::kSpace, 0, " "); }, 0},
  };
  // Each case gets a fresh platform, so no pressed or focused state carries over from the previous
  // case.
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Message> log;  // outlives the platform, which reports destruction into it
    HeadlessPlatform h;
    Platform& p = *h.platform;
    WindowId top = MakeTop(p, std::make_unique<Recorder>(&log, 0));
    // The fourth field takes the case's disabled flag.
    WindowId button = p.CreateChild({top,
                                     {10, 10, 80, 30},
                                     100,
                                     c.disabled,
                                     true,
                                     std::make_unique<PushButton>(PushButtonLook{"按钮"})});
    p.Show(button, ShowMode::kNormal);
    p.Show(top, ShowMode::kNormal);
    p.SetFocus(button);
    // The input runs as a step of the loop, after the windows have been shown and the button
    // focused.
    h.backend->Then([&] { c.input(*h.backend, top); });
    h.RunLoop();
    EXPECT_EQ(Count(log, MessageType::kCommand), c.clicks);
    if (c.clicks) {
      // The command is the last message the top received, and its arg0 names the button that sent
      // it.
      EXPECT_EQ(WindowId(log.back().arg0), button);
    }
  }
}

// (10, 10) in the top's client area is the button's own top-left pixel, the outer corner of its
// edge.
TEST(PlatformTest, PressedButtonLooksPressedUntilReleased) {
  HeadlessPlatform h;
  Platform& p = *h.platform;
  WindowId top = MakeTop(p);
  WindowId button = p.CreateChild(
      {top, {10, 10, 80, 30}, 100, false, true, std::make_unique<PushButton>(PushButtonLook{""})});
  p.Show(button, ShowMode::kNormal);
  p.Show(top, ShowMode::kNormal);
  auto corner = [&] { return ColourOf(p.CaptureClient(top)->At(10, 10)); };
  EXPECT_EQ(corner(), kLight3D) << "raised: light outer top-left";
  // The press alone changes the look. The release, still inside the button, restores the raised
  // edge.
  h.backend->Then([&] { h.backend->MouseDown(top, {30, 20}); });
  h.RunLoop();
  EXPECT_EQ(corner(), kWindowFrame) << "pressed: dark frame";
  h.backend->Then([&] { h.backend->MouseUp(top, {30, 20}); });
  h.RunLoop();
  EXPECT_EQ(corner(), kLight3D);
}

TEST(PlatformTest, PostedMessagesArriveInOrderAndQuitEndsTheLoop) {
  std::vector<Message> log;
  HeadlessPlatform h;
  Platform& p = *h.platform;
  WindowId top = MakeTop(p, std::make_unique<Recorder>(&log, 0));
  // Drops the creation messages so that only the posted commands are counted.
  log.clear();
  for (int i = 0; i < 5; ++i) p.Post({.type = MessageType::kCommand, .window = top, .code = i});
  // The quit is posted between the commands, yet the command with code 5 posted after it still
  // arrives before it.
  p.PostQuit(7);
  p.Post({.type = MessageType::kCommand, .window = top, .code = 5});
  Message m;
  std::vector<int> codes;
  // GetMessage returns false when it takes the quit. So the body never sees the quit, and m still
  // holds it afterwards.
  while (p.GetMessage(&m)) {
    p.DispatchMessage(m);
    codes.push_back(m.code);
  }
  EXPECT_EQ(codes, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "quit waits for what is queued";
  EXPECT_EQ(m.type, MessageType::kQuit);
  EXPECT_EQ(m.code, 7);
  // A second call after the quit also returns false instead of blocking.
  EXPECT_FALSE(p.GetMessage(&m)) << "with nothing left, waiting ends";
  EXPECT_EQ(m.code, 1);
}

// ShowErrorBox runs its own loop, which drives the two Then steps while the box is up. The quit
// posted beforehand must stay pending until the user dismisses the box with Return.
TEST(ErrorBoxTest, OnlyTheUserDismissesTheBoxAndAQuitWaitsForIt) {
  std::vector<Message> log;
  HeadlessPlatform h;
  Platform& p = *h.platform;
  WindowId other = MakeTop(p, std::make_unique<Recorder>(&log, 0));
  p.Show(other, ShowMode::kNormal);
  std::vector<int32_t> hooked;  // keys the hook that was there before saw
  // Returning false lets every key through, so the hook only observes. While the box is up, keys
  // for the box must not reach it, and afterwards it must be in place again.
  p.SetKeyHook([&](const Message& m) {
    hooked.push_back(m.code);
    return false;
  });
  p.PostQuit(7);  // the last window closed while the box is up
  WindowId box = kNoWindow;
  h.backend->Then([&] {
    // The box is active as soon as it shows. A failed ASSERT_NE here only leaves this lambda.
    box = p.ActiveWindow();
    ASSERT_NE(box, other);
    // A key to another window while the box is up still reaches the hook.
    h.backend->ActivateFromTaskBar(other);
    h.backend->Key('A');
  });
  h.backend->Then([&] {
    EXPECT_TRUE(p.Exists(box)) << "the quit did not end the box";
    h.backend->ActivateFromTaskBar(box);
    h.backend->Key('B');  // the box's own: not dismissing, not for the other hook
    h.backend->Key(key::kReturn);
  });
  ShowErrorBox(&p, "蓝砂纪礼包大全", "something failed");
  // Return dismissed the box, and ShowErrorBox returned only after that.
  EXPECT_FALSE(p.Exists(box));
  EXPECT_EQ(hooked, std::vector<int32_t>{'A'}) << "keys for other windows reached the old hook";
  Message m;
  // The quit posted before the box is delivered now.
  EXPECT_FALSE(p.GetMessage(&m)) << "the quit comes once the box is dismissed";
  EXPECT_EQ(m.type, MessageType::kQuit);
  EXPECT_EQ(m.code, 7);
  h.backend->Then([&] {
    h.backend->ActivateFromTaskBar(other);
    h.backend->Key('C');
  });
  h.RunLoop();
  EXPECT_EQ(hooked, (std::vector<int32_t>{'A', 'C'})) << "the old hook is back";
}

// a covers 0 to 39 on both axes and b covers 20 to 59. So (30, 30) lies in both, and only the
// uppermost may get the press and show its colour there.
TEST(PlatformTest, StackingDecidesPaintingAndHitTesting) {
  std::vector<Message> a_log, b_log;
  HeadlessPlatform h;
  Platform& p = *h.platform;
  WindowId top = MakeTop(p);
  WindowId a = p.CreateChild(
      {top, {0, 0, 40, 40}, 1, false, false, std::make_unique<Recorder>(&a_log, Rgb(255, 0, 0))});
  WindowId b = p.CreateChild(
      {top, {20, 20, 40, 40}, 2, false, false, std::make_unique<Recorder>(&b_log, Rgb(0, 0, 255))});
  p.Show(a, ShowMode::kNormal);
  p.Show(b, ShowMode::kNormal);
  p.Show(top, ShowMode::kNormal);
  // Clicks and reads the same point, checking that the window receiving the press is also the one
  // painted on top.
  auto probe = [&](WindowId expected, Colour colour) {
    a_log.clear();
    b_log.clear();
    h.backend->Then([&] { h.backend->Click(top, {30, 30}); });
    h.RunLoop();
    EXPECT_EQ(Count(expected == a ? a_log : b_log, MessageType::kMouseDown), 1);
    EXPECT_EQ(Count(expected == a ? b_log : a_log, MessageType::kMouseDown), 0);
    EXPECT_EQ(ColourOf(p.CaptureClient(top)->At(30, 30)), colour);
  };
  probe(b, Rgb(0, 0, 255));  // created last: on top
  // Moves b just below a, so a is now uppermost at the overlap.
  p.PlaceBelow(b, a);
  probe(a, Rgb(255, 0, 0));
  // kNoWindow as the second argument brings b back above a.
  p.PlaceBelow(b, kNoWindow);
  probe(b, Rgb(0, 0, 255));
  // (5, 5) is covered by a alone, so it stays red whatever the order.
  EXPECT_EQ(ColourOf(p.CaptureClient(top)->At(5, 5)), Rgb(255, 0, 0));
}

TEST(PlatformTest, AWindowDestroyedInsideItsOwnHandlerStaysUntilTheHandlerReturns) {
  struct SelfDestroyer : WindowHandler {
    std::string payload = "still here";
    std::string* seen;
    explicit SelfDestroyer(std::string* s) : seen(s) {}
    // Messages other than commands, such as those during creation, are ignored.
    int32_t OnMessage(Platform& p, const Message& m) override {
      if (m.type != MessageType::kCommand) return 0;
      p.Destroy(m.window);
      *seen = payload;  // the handler object must still be alive here
      return 0;
    }
  };
  std::string seen;
  HeadlessPlatform h;
  Platform& p = *h.platform;
  WindowId top = MakeTop(p, std::make_unique<SelfDestroyer>(&seen));
  // Send runs the handler before it returns, so seen is already set on the next line.
  p.Send({.type = MessageType::kCommand, .window = top});
  EXPECT_EQ(seen, "still here");
  EXPECT_FALSE(p.Exists(top));
  // Once the window is destroyed, its id is dead: Show reports failure and Send returns 0.
  EXPECT_FALSE(p.Show(top, ShowMode::kNormal));
  EXPECT_EQ(p.Send({.type = MessageType::kCommand, .window = top}), 0);
}

TEST(PlatformTest, ActivationAndFocus) {
  HeadlessPlatform h;
  Platform& p = *h.platform;
  WindowId one = MakeTop(p), two = MakeTop(p);
  WindowId child = p.CreateChild({two, {0, 0, 10, 10}, 1, false, true, nullptr});
  p.Show(child, ShowMode::kNormal);
  EXPECT_FALSE(p.Activate(one)) << "a hidden window is never active";
  p.Show(one, ShowMode::kNormal);
  EXPECT_EQ(p.ActiveWindow(), one);
  p.Show(two, ShowMode::kNormal);
  p.SetFocus(child);
  EXPECT_EQ(p.Focus(), child);
  // Activating another top-level window moves the focus to it, away from two's child.
  EXPECT_TRUE(p.Activate(one));
  EXPECT_EQ(p.Focus(), one);
  // A disabled window cannot be activated. Once it is re-enabled, activation returns the focus to
  // the child that had it before.
  p.Enable(two, false);
  EXPECT_FALSE(p.Activate(two));
  p.Enable(two, true);
  EXPECT_TRUE(p.Activate(two));
  EXPECT_EQ(p.Focus(), child) << "the focus comes back where it was";
}

// Notes, for each time it paints, whether it had the focus then.
struct FocusPainter : WindowHandler {
  // Not owned; one entry is pushed per paint.
  std::vector<bool>* painted_focused;
  explicit FocusPainter(std::vector<bool>* log) : painted_focused(log) {}
  int32_t OnMessage(Platform&, const Message&) override { return 0; }
  // Records whether this window holds the focus at the moment it is painted.
  void Paint(Platform& p, WindowId id, Canvas&) override {
    painted_focused->push_back(p.Focus() == id);
  }
};

// Hands the focus to its first control when it gets it, as the run time's windows do.
struct PassesFocusOn : WindowHandler {
  // Read through a pointer because the control is created after this handler is installed.
  WindowId* control;
  explicit PassesFocusOn(WindowId* c) : control(c) {}
  int32_t OnMessage(Platform& p, const Message& m) override {
    // Skips the move when the gained focus already belongs to the control.
    if (m.type == MessageType::kFocusGained && m.window != *control) p.SetFocus(*control);
    return 0;
  }
  void Paint(Platform&, WindowId, Canvas&) override {}
};

TEST(PlatformTest, TheFirstFrameAlreadyShowsWhereTheFocusIs) {
  HeadlessPlatform h;
  Platform& p = *h.platform;
  WindowId control = kNoWindow;
  std::vector<bool> painted_focused;
  WindowId top = MakeTop(p, std::make_unique<PassesFocusOn>(&control));
  control = p.CreateChild(
      {top, {0, 0, 10, 10}, 1, false, true, std::make_unique<FocusPainter>(&painted_focused)});
  // kNoActivate shows the control without taking the focus. The focus reaches it only through the
  // top's handler once the top is shown.
  p.Show(control, ShowMode::kNoActivate);
  p.Show(top, ShowMode::kNormal);
  EXPECT_EQ(p.Focus(), control);
  EXPECT_EQ(painted_focused, std::vector<bool>{true})
      << "the window is activated before its first frame, so nothing changes once it is seen";
}

// ---- canvas ----

struct Surface {
  // A 20 by 12 image that every canvas test draws into.
  Image s{20, 12};
  Colour At(int x, int y) { return ColourOf(s.At(x, y)); }
};

TEST(CanvasTest, FillsAndEdgesAreExact) {
  Surface s;
  {
    // Origin (0, 0) and a clip covering the whole image, so canvas and image coordinates coincide.
    Canvas c(s.s, {0, 0}, {0, 0, 20, 12}, 1, SystemTextEngine());
    c.FillRect({0, 0, 20, 12}, kButtonFace);
    // The rectangle spans x 2 to 5 and y 3 to 7 (width 4, height 5), so (5, 7) is its last pixel.
    // (6, 7) and (5, 8) must keep the face colour.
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
  // Each edge is two one-pixel rings: outer_tl and outer_br on the border, inner_tl and inner_br
  // one pixel in. The face starts at (2, 2).
  for (auto e : {EdgeCase{Edge::kSunken, kShadow3D, kHighlight3D, kDarkShadow3D, kLight3D},
                 EdgeCase{Edge::kRaised, kLight3D, kDarkShadow3D, kHighlight3D, kShadow3D}}) {
    Canvas c(s.s, {0, 0}, {0, 0, 20, 12}, 1, SystemTextEngine());
    c.FillRect({0, 0, 20, 12}, kButtonFace);
    c.DrawEdge({0, 0, 20, 12}, e.edge);
    // The pixels are read while c is still alive, so the canvas must write to the image as it
    // draws.
    EXPECT_EQ(s.At(0, 0), e.outer_tl);
    // (18, 0) is the last pixel of the top edge that takes the top-left colour.
    EXPECT_EQ(s.At(18, 0), e.outer_tl);
    EXPECT_EQ(s.At(19, 0), e.outer_br) << "the bottom-right colour owns the top-right corner";
    EXPECT_EQ(s.At(0, 11), e.outer_br);
    EXPECT_EQ(s.At(19, 11), e.outer_br);
    EXPECT_EQ(s.At(1, 1), e.inner_tl);
    EXPECT_EQ(s.At(18, 10), e.inner_br);
    EXPECT_EQ(s.At(2, 2), kButtonFace);
  }
}

TEST(CanvasTest, DrawingStaysInsideTheClipAndOrigin) {
  Surface s;
  {
    Canvas c(s.s, {0, 0}, {0, 0, 20, 12}, 1, SystemTextEngine());
    // Clears to 0 first, so any pixel outside the child's area must still read 0 afterwards.
    c.FillRect({0, 0, 20, 12}, 0);
  }
  {
    Canvas c(s.s, {5, 2}, {0, 0, 4, 4}, 1, SystemTextEngine());  // a 4 x 4 child at (5, 2)
    // The oversized rectangle is cut to the 4 by 4 clip, which is image x 5 to 8 and y 2 to 5.
    c.FillRect({-10, -10, 100, 100}, Rgb(9, 9, 9));
    // FillPixels passes coordinates relative to the origin and paints over the first fill. So
    // image pixel (8, 5) gets local (3, 3), which is Rgb(3, 3, 0).
    c.FillPixels({0, 0, 50, 50}, [](int x, int y) { return Rgb(uint8_t(x), uint8_t(y), 0); });
  }
  EXPECT_EQ(s.At(5, 2), Rgb(0, 0, 0) | Rgb(0, 0, 0));
  EXPECT_EQ(s.At(8, 5), Rgb(3, 3, 0));
  // (9, 5) and (4, 2) lie just outside the clip and keep the 0 from the first fill.
  EXPECT_EQ(s.At(9, 5), 0u);
  EXPECT_EQ(s.At(4, 2), 0u);
}

TEST(CanvasTest, TextIsClippedAndMnemonicsAreStripped) {
  // A doubled && stands for a literal ampersand. A single & is removed and marks the character
  // after it.
  EXPECT_EQ(StripMnemonics("&&").text, "&");
  EXPECT_EQ(StripMnemonics("a&&b&c").text, "a&bc");
  // underline_begin is a byte offset into the stripped text, and in "a&bc" the c sits at 3.
  EXPECT_EQ(StripMnemonics("a&&b&c").underline_begin, 3);
  // The marked character is one CJK character, which takes three bytes in UTF-8.
  EXPECT_EQ(StripMnemonics("单击&我").underline_end - StripMnemonics("单击&我").underline_begin, 3);
  // A trailing & with nothing after it is simply dropped.
  EXPECT_EQ(StripMnemonics("end&").text, "end");
  // The mnemonic comes back upper-cased; text without a marker gives 0.
  EXPECT_EQ(MnemonicOf("&open"), U'O');
  EXPECT_EQ(MnemonicOf("单击我获取礼包"), 0u);

  Surface s;
  {
    Canvas c(s.s, {0, 0}, {0, 0, 20, 12}, 1, SystemTextEngine());
    c.FillRect({0, 0, 20, 12}, Rgb(255, 255, 255));
    // Six CJK characters are far wider than the 10-pixel rectangle, so any failure to clip would
    // leave ink to its right.
    c.DrawText("礼包礼包礼包", {0, 0, 10, 12}, Font::DefaultGui(), 0, {});
  }
  bool ink_inside = false, ink_outside = false;
  // Every non-white pixel counts as ink. Left of x = 10 some must exist, and right of it none may.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x)
      (x < 10 ? ink_inside : ink_outside) |= s.At(x, y) != Rgb(255, 255, 255);
  EXPECT_TRUE(ink_inside);
  EXPECT_FALSE(ink_outside) << "text that does not fit is cut at the rectangle";
}

TEST(FontTest, RecordsRoundTripAndMapChineseFaces) {
  // The negative height becomes a pixel height of 12 in the Font built below.
  FontRecord r;
  r.height = -12;
  r.underline = 1;
  r.face_cp936 = *os::Utf8ToCp936("宋体");
  // Encoding returns an empty optional when the record cannot be stored, as too_long shows at the
  // end.
  auto bytes = EncodeFontRecord(r);
  ASSERT_TRUE(bytes);
  // A record is exactly 60 bytes, and the face bytes start at offset 28.
  EXPECT_EQ(bytes->size(), 60u);
  EXPECT_EQ((*bytes)[28], 0xCB);  // 宋 in code page 936 is CB CE
  EXPECT_EQ((*bytes)[29], 0xCE);
  auto back = ParseFontRecord(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, r);
  // A record one byte short of 60 fails to parse.
  EXPECT_FALSE(ParseFontRecord(std::span(bytes->data(), 59)));
  Font f = Font::FromRecord(r);
  // A serif face and the GUI default face map to different families.
  EXPECT_EQ(FamilyForFace(f.face()), "Noto Serif CJK SC");
  EXPECT_EQ(f.pixel_height(), 12);
  EXPECT_TRUE(f.underline());
  EXPECT_EQ(FamilyForFace("微软雅黑"), "Noto Sans CJK SC");
  EXPECT_EQ(FamilyForFace(Font::DefaultGui().face()), "Noto Sans CJK SC");
  // A 32-byte face already does not fit, so encoding fails rather than truncating.
  FontRecord too_long;
  too_long.face_cp936 = std::string(32, 'a');
  EXPECT_FALSE(EncodeFontRecord(too_long));
}

}  // namespace
