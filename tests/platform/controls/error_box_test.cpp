// The error box: only the user dismisses it, and a quit posted meanwhile waits for it.
#include "platform/controls/error_box.h"

#include <gtest/gtest.h>

#include "platform/draw/metrics.h"
#include "tests/support/test_support.h"

namespace {

using namespace platform;
using test::HeadlessPlatform;
using test::MakeTop;
using test::Recorder;

TEST(ErrorBoxTest, OnlyTheUserDismissesTheBoxAndAQuitWaitsForIt) {
  std::vector<Message> log;
  HeadlessPlatform h;
  Platform& p = *h.platform;
  WindowId other = MakeTop(p, std::make_unique<Recorder>(&log, 0));
  p.Show(other, ShowMode::kNormal);
  std::vector<int32_t> hooked;  // keys the hook that was there before saw
  p.SetKeyHook([&](const Message& m) {
    hooked.push_back(m.code);
    return false;
  });
  p.PostQuit(7);  // the last window closed while the box is up
  WindowId box = kNoWindow;
  h.backend->Then([&] {
    box = p.ActiveWindow();
    ASSERT_NE(box, other);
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
  EXPECT_FALSE(p.Exists(box));
  EXPECT_EQ(hooked, std::vector<int32_t>{'A'}) << "keys for other windows reached the old hook";
  Message m;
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

}  // namespace
