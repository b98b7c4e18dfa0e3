// The windowing layer on the headless backend: input rules, the queue, stacking, activation
// and focus, re-entrant destruction.
#include <gtest/gtest.h>

#include "platform/controls/push_button.h"
#include "platform/draw/metrics.h"
#include "tests/support/test_support.h"

namespace {

using namespace platform;
using test::ColourOf;
using test::Count;
using test::HeadlessPlatform;
using test::MakeTop;
using test::Recorder;

TEST(PlatformTest, ClientAreaFollowsTheFixedMetrics) {
  // Default style, worked: 586 x 474 gives a 3-pixel side and bottom border and a 22-pixel top (3
  // + 580 + 3 = 586, 22 + 449 + 3 = 474).
  EXPECT_EQ(ClientRectFor({}, {0, 0, 586, 474}), (Rect{3, 22, 580, 449}));
  WindowStyle none;
  none.frame = FrameKind::kNone;
  // With no frame, the client area is the whole window.
  EXPECT_EQ(ClientRectFor(none, {0, 0, 586, 474}), (Rect{0, 0, 586, 474}));
  WindowStyle tool;
  tool.frame = FrameKind::kSizable;
  tool.tool_window = true;
  tool.client_edge = true;
  // A sizable tool window with a client edge loses 6 pixels on each side (6 + 88 + 6 = 100) and
  // keeps the 22-pixel top (22 + 72 + 6 = 100).
  EXPECT_EQ(ClientRectFor(tool, {0, 0, 100, 100}), (Rect{6, 22, 88, 72}));
}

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
    // (20, 15) hits the child at {10, 10, 50, 20}; (150, 80) hits the top window beside it.
    h.backend->Click(top, {20, 15});
    h.backend->Click(top, {150, 80});
    // The key goes to the focused child.
    h.backend->Key(key::kSpace, 0, " ");
    h.backend->MouseMove(top, {30, 15});
  };
  auto input_count = [](const std::vector<Message>& log) {
    int n = 0;
    for (auto t : {MessageType::kMouseDown, MessageType::kMouseUp, MessageType::kKeyDown,
                   MessageType::kKeyUp, MessageType::kChar, MessageType::kMouseMove})
      n += Count(log, t);
    return n;
  };
  int activations = 0;
  // Counts every time the platform asks to activate a window, whether or not the activation then
  // happens.
  p.SetActivationHook([&](WindowId) { ++activations; });

  // With the top window disabled, its enabled child must get nothing either.
  p.Enable(top, false);
  h.backend->Then(input);
  h.RunLoop();
  EXPECT_EQ(input_count(top_log) + input_count(child_log), 0);
  EXPECT_EQ(activations, 4) << "the activation and the press of each click both ask";

  p.Enable(top, true);
  p.Enable(child, false);
  top_log.clear();
  child_log.clear();
  h.backend->Then(input);
  h.RunLoop();
  EXPECT_EQ(input_count(child_log), 0);
  // The click on the disabled child must not fall through to its parent; only the press beside the
  // child reaches the top window.
  EXPECT_EQ(Count(top_log, MessageType::kMouseDown), 1) << "only the click beside the child";

  p.Enable(top, false);
  h.backend->Then([&] { h.backend->Close(top); });
  h.RunLoop();
  EXPECT_EQ(Count(top_log, MessageType::kCloseRequest), 0) << "a disabled window refuses to close";
  // The close attempt adds one more activation ask to the four from the clicks.
  EXPECT_EQ(activations, 5);
}

TEST(PlatformTest, PostedMessagesArriveInOrderAndQuitEndsTheLoop) {
  std::vector<Message> log;
  HeadlessPlatform h;
  Platform& p = *h.platform;
  WindowId top = MakeTop(p, std::make_unique<Recorder>(&log, 0));
  // Clears whatever creating the window logged, so that only the posted messages are counted.
  log.clear();
  for (int i = 0; i < 5; ++i) p.Post({.type = MessageType::kCommand, .window = top, .code = i});
  p.PostQuit(7);
  // Posted after the quit, yet it still arrives before the quit.
  p.Post({.type = MessageType::kCommand, .window = top, .code = 5});
  Message m;
  std::vector<int> codes;
  // GetMessage returns false on the quit, so the loop ends with m holding it and the quit itself
  // is never dispatched.
  while (p.GetMessage(&m)) {
    p.DispatchMessage(m);
    codes.push_back(m.code);
  }
  EXPECT_EQ(codes, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "quit waits for what is queued";
  EXPECT_EQ(m.type, MessageType::kQuit);
  EXPECT_EQ(m.code, 7);
  EXPECT_FALSE(p.GetMessage(&m)) << "with nothing left, waiting ends";
  EXPECT_EQ(m.code, 1);
}

TEST(PlatformTest, ALoopEndsWhenWhatItWaitsForHappensInsideTheWait) {
  std::vector<Message> log;
  HeadlessPlatform h;
  Platform& p = *h.platform;
  WindowId top = MakeTop(p, std::make_unique<Recorder>(&log, 0));
  // The first step posts the command and serves the queue inside the backend's wait, so the
  // condition becomes true while the loop is still waiting.
  h.backend->Then([&] {
    p.Post({.type = MessageType::kCommand, .window = top});
    h.backend->ServeQueue();
  });
  // An empty second step; if the loop waited again, it would take this step.
  h.backend->Then([] {});
  std::optional<int32_t> quit =
      p.RunLoopUntil([&] { return Count(log, MessageType::kCommand) > 0; });
  // nullopt means the condition ended the loop, not a quit.
  EXPECT_EQ(quit, std::nullopt);
  EXPECT_EQ(h.backend->StepsLeft(), 1u) << "no second wait once the command has run";
  h.RunLoop();  // the outer loop takes the rest
}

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
  // Moves b below a, so a is now on top at the overlap.
  p.PlaceBelow(b, a);
  probe(a, Rgb(255, 0, 0));
  // Placing b below no window puts it back on top, as the next probe shows.
  p.PlaceBelow(b, kNoWindow);
  probe(b, Rgb(0, 0, 255));
  // (5, 5) lies in a alone, so it shows red whatever the order.
  EXPECT_EQ(ColourOf(p.CaptureClient(top)->At(5, 5)), Rgb(255, 0, 0));
}

TEST(PlatformTest, AWindowDestroyedInsideItsOwnHandlerStaysUntilTheHandlerReturns) {
  struct SelfDestroyer : WindowHandler {
    std::string payload = "still here";
    std::string* seen;
    explicit SelfDestroyer(std::string* s) : seen(s) {}
    int32_t OnMessage(Platform& p, const Message& m) override {
      if (m.type != MessageType::kCommand) return 0;
      // Destroys the very window whose handler is running.
      p.Destroy(m.window);
      *seen = payload;  // the handler object must still be alive here
      return 0;
    }
  };
  std::string seen;
  HeadlessPlatform h;
  Platform& p = *h.platform;
  WindowId top = MakeTop(p, std::make_unique<SelfDestroyer>(&seen));
  p.Send({.type = MessageType::kCommand, .window = top});
  EXPECT_EQ(seen, "still here");
  EXPECT_FALSE(p.Exists(top));
  // Once destroyed, the window can't be shown, and sending to it returns 0.
  EXPECT_FALSE(p.Show(top, ShowMode::kNormal));
  EXPECT_EQ(p.Send({.type = MessageType::kCommand, .window = top}), 0);
}

TEST(PlatformTest, ActivationAndFocus) {
  HeadlessPlatform h;
  Platform& p = *h.platform;
  WindowId one = MakeTop(p), two = MakeTop(p);
  // A child with no handler still takes the focus.
  WindowId child = p.CreateChild({two, {0, 0, 10, 10}, 1, false, true, nullptr});
  p.Show(child, ShowMode::kNormal);
  EXPECT_FALSE(p.Activate(one)) << "a hidden window is never active";
  p.Show(one, ShowMode::kNormal);
  EXPECT_EQ(p.ActiveWindow(), one);
  p.Show(two, ShowMode::kNormal);
  p.SetFocus(child);
  EXPECT_EQ(p.Focus(), child);
  EXPECT_TRUE(p.Activate(one));
  // Activating another window moves the focus to that window.
  EXPECT_EQ(p.Focus(), one);
  p.Enable(two, false);
  EXPECT_FALSE(p.Activate(two));
  p.Enable(two, true);
  EXPECT_TRUE(p.Activate(two));
  EXPECT_EQ(p.Focus(), child) << "the focus comes back where it was";
}

// Notes, for each time it paints, whether it had the focus then.
struct FocusPainter : WindowHandler {
  std::vector<bool>* painted_focused;
  explicit FocusPainter(std::vector<bool>* log) : painted_focused(log) {}
  int32_t OnMessage(Platform&, const Message&) override { return 0; }
  void Paint(Platform& p, WindowId id, Canvas&) override {
    painted_focused->push_back(p.Focus() == id);
  }
};

// Hands the focus to its first control when it gets it, as the run time's windows do.
struct PassesFocusOn : WindowHandler {
  WindowId* control;
  explicit PassesFocusOn(WindowId* c) : control(c) {}
  int32_t OnMessage(Platform& p, const Message& m) override {
    // When the window gets the focus, it passes it to the control; the check on m.window keeps the
    // focus gained by the control from being handed on again.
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
  // The control is created after its parent's handler, so the handler reads the id through a
  // pointer that is filled in here.
  control = p.CreateChild(
      {top, {0, 0, 10, 10}, 1, false, true, std::make_unique<FocusPainter>(&painted_focused)});
  // kNoActivate shows the control without activating anything before the top window is shown.
  p.Show(control, ShowMode::kNoActivate);
  p.Show(top, ShowMode::kNormal);
  EXPECT_EQ(p.Focus(), control);
  EXPECT_EQ(painted_focused, std::vector<bool>{true})
      << "the window is activated before its first frame, so nothing changes once it is seen";
}

// Fills its window with its colour and counts how often it was asked to.
struct CountingPainter : WindowHandler {
  Colour colour;
  bool opaque;
  int* paints;
  CountingPainter(Colour c, bool o, int* n) : colour(c), opaque(o), paints(n) {}
  void Paint(Platform& p, WindowId id, Canvas& c) override {
    ++*paints;
    c.FillRect(p.ClientRect(id), colour);
  }
  // Tells the platform that this window paints every pixel of its client area.
  bool Opaque() const override { return opaque; }
};

TEST(PlatformTest, WhatAnOpaqueChildCoversWholeIsNotPaintedBeneathIt) {
  HeadlessPlatform h;
  Platform& p = *h.platform;
  int top_paints = 0, child_paints = 0, glass_paints = 0;
  // The top window is not opaque, so its area has to be painted wherever no opaque child covers
  // it.
  WindowId top = MakeTop(p, std::make_unique<CountingPainter>(Rgb(0, 128, 0), false, &top_paints));
  auto child = [&](Rect r, Colour colour, bool opaque, int* paints) {
    return p.CreateChild(
        {top, r, 1, false, false, std::make_unique<CountingPainter>(colour, opaque, paints)});
  };
  // The opaque red child spans x 10 to 49 and y 10 to 29 of the top window.
  WindowId button = child({10, 10, 40, 20}, Rgb(255, 0, 0), true, &child_paints);
  WindowId glass = child({100, 10, 40, 20}, Rgb(0, 0, 255), false, &glass_paints);
  p.Show(button, ShowMode::kNormal);
  p.Show(glass, ShowMode::kNormal);
  p.Show(top, ShowMode::kNormal);
  // Each case damages part of one window, in that window's client coordinates, and gives how many
  // times the top window and the button must then repaint.
  const struct {
    const char* what;
    WindowId window;
    Rect damage;
    int top_paints, button_paints;
  } kCases[] = {
      {"the opaque child whole", button, {0, 0, 40, 20}, 0, 1},
      {"inside the opaque child", top, {15, 15, 10, 5}, 0, 1},
      {"the opaque child and beyond", top, {5, 10, 40, 20}, 1, 1},
      {"a child that is not opaque", glass, {0, 0, 40, 20}, 1, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Capturing first paints whatever is still pending, so the counters see only this case's
    // damage.
    p.CaptureClient(top);
    top_paints = child_paints = 0;
    // Worked: {15, 15, 10, 5} in the top window spans x 15 to 24 and y 15 to 19, all inside the
    // button, so the top window is not painted; {5, 10, 40, 20} starts at x 5, outside the button,
    // so it is.
    p.Invalidate(c.window, c.damage);
    auto image = p.CaptureClient(top);
    EXPECT_EQ(top_paints, c.top_paints);
    EXPECT_EQ(child_paints, c.button_paints);
    // (20, 20) is under the button and (5, 15) is not, so the picture stays the same whichever
    // windows repainted.
    EXPECT_EQ(ColourOf(image->At(20, 20)), Rgb(255, 0, 0));
    EXPECT_EQ(ColourOf(image->At(5, 15)), Rgb(0, 128, 0));
  }
  // Hidden, it covers nothing.
  p.Show(button, ShowMode::kHide);
  p.CaptureClient(top);
  top_paints = 0;
  // With the button hidden, the same damage that the button covered in the second case now makes
  // the top window paint.
  p.Invalidate(top, {15, 15, 10, 5});
  EXPECT_EQ(ColourOf(p.CaptureClient(top)->At(20, 20)), Rgb(0, 128, 0));
  EXPECT_EQ(top_paints, 1);
}

}  // namespace
