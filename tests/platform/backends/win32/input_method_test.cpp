// The program's windows take keys, never text: no input method stands between the keyboard and
// them. Needs a display (tests/windows/on_display.sh gives Wine one); without one no window can
// be made and the test is skipped.
#include <windows.h>
// After windows.h, which it needs.
#include <imm.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

TEST(Win32InputMethodTest, AShownWindowHasNoInputMethodWindow) {
  std::string why;
  std::unique_ptr<platform::Platform> p = platform::OpenSystemPlatform(&why);
  ASSERT_TRUE(p) << why;
  std::vector<platform::Message> log;
  const platform::WindowId top =
      test::MakeTop(*p, std::make_unique<test::Recorder>(&log, platform::Rgb(0xF0, 0xF0, 0xF0)));
  if (!top) GTEST_SKIP() << "no window can be made: there is no display";
  ASSERT_TRUE(p->Show(top, platform::ShowMode::kNormal));
  HWND hwnd = FindWindowW(nullptr, L"窗口");
  ASSERT_TRUE(hwnd);
  // The input method's window, made for the thread as its first window appears, is what takes
  // the keys into a composition.
  EXPECT_EQ(ImmGetDefaultIMEWnd(hwnd), nullptr);
}

}  // namespace
