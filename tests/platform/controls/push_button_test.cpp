// The push button: clicks only for complete presses, and its pressed look.
#include "platform/controls/push_button.h"

#include <gtest/gtest.h>

#include "platform/draw/metrics.h"
#include "tests/support/test_support.h"

namespace {

using namespace platform;
using test::ColourOf;
using test::Count;
using test::HeadlessPlatform;
using test::MakeTop;
using test::Recorder;

// One scenario: the name shown by SCOPED_TRACE, whether the button is created disabled, the input
// to drive, and how many kCommand messages the top window's recorder must log. The input gets the
// top window because pointer coordinates are given in the top window's client area.
struct ButtonCase {
  const char* name;
  bool disabled;
  std::function<void(HeadlessBackend&, WindowId)> input;
  int clicks;
};

TEST(PlatformTest, PushButtonReportsClicksOnlyForCompletePresses) {
  const ButtonCase cases[] = {
      {"press and release inside", false,
       [](auto& b, WindowId t) {
         // The button sits at {10, 10, 80, 30}, so it spans x 10 to 89 and y 10 to 39 of the top
         // window, and (30, 20) falls inside it.
         b.Click(t, {30, 20});
       },
       1},
      {"space with the focus", false, [](auto& b, WindowId) { b.Key(key::kSpace, 0, " "); }, 1},
      {"released outside", false,
       [](auto& b, WindowId t) {
         b.MouseDown(t, {30, 20});
         // (150, 100) lies past the button's right edge at x 89, so the release is outside.
         b.MouseMove(t, {150, 100});
         b.MouseUp(t, {150, 100});
       },
       0},
      {"left and back before release", false,
       [](auto& b, WindowId t) {
         b.MouseDown(t, {30, 20});
         b.MouseMove(t, {150, 100});
         // The pointer comes back inside before the release, so the press is still complete and
         // counts once.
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
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Message> log;  // outlives the platform, which reports destruction into it
    HeadlessPlatform h;
    Platform& p = *h.platform;
    WindowId top = MakeTop(p, std::make_unique<Recorder>(&log, 0));
    WindowId button = p.CreateChild({top,
                                     {10, 10, 80, 30},
                                     100,
                                     c.disabled,
                                     true,
                                     std::make_unique<PushButton>(PushButtonLook{"按钮"})});
    // Both windows are shown so that hit testing and the key routing reach the button.
    p.Show(button, ShowMode::kNormal);
    p.Show(top, ShowMode::kNormal);
    // The space-key cases depend on the button holding the focus, because keys go to the focused
    // window.
    p.SetFocus(button);
    // The input is queued to run inside RunLoop, so it passes through the same dispatch as real
    // events.
    h.backend->Then([&] { c.input(*h.backend, top); });
    h.RunLoop();
    EXPECT_EQ(Count(log, MessageType::kCommand), c.clicks);
    if (c.clicks) {
      // The last command logged must name the button, which it carries in arg0.
      EXPECT_EQ(WindowId(log.back().arg0), button);
    }
  }
}

TEST(PlatformTest, PressedButtonLooksPressedUntilReleased) {
  HeadlessPlatform h;
  Platform& p = *h.platform;
  WindowId top = MakeTop(p);
  WindowId button = p.CreateChild(
      {top, {10, 10, 80, 30}, 100, false, true, std::make_unique<PushButton>(PushButtonLook{""})});
  p.Show(button, ShowMode::kNormal);
  p.Show(top, ShowMode::kNormal);
  // Pixel (10, 10) of the top window is the button's own top-left pixel, because the button's
  // rectangle starts there.
  auto corner = [&] { return ColourOf(p.CaptureClient(top)->At(10, 10)); };
  EXPECT_EQ(corner(), kLight3D) << "raised: light outer top-left";
  // Only the press is sent, so the check below sees the button between the press and the release.
  h.backend->Then([&] { h.backend->MouseDown(top, {30, 20}); });
  h.RunLoop();
  EXPECT_EQ(corner(), kWindowFrame) << "pressed: dark frame";
  h.backend->Then([&] { h.backend->MouseUp(top, {30, 20}); });
  h.RunLoop();
  EXPECT_EQ(corner(), kLight3D);
}

}  // namespace
