// A window shown holds its first frame before the program's loop looks at its queue again:
// queued, the first WM_PAINT waits behind the input and the activation the window's appearing
// brings. Needs a display (tests/windows/on_display.sh gives Wine one); without one no window
// can be made and the test is skipped.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using platform::Message;
using platform::Rgb;
using platform::ShowMode;
using platform::WindowId;

TEST(Win32FirstPaintTest, AWindowShownHoldsItsFirstFrameWhenShowReturns) {
  std::string why;
  std::unique_ptr<platform::Platform> p = platform::OpenSystemPlatform(&why);
  ASSERT_TRUE(p) << why;
  std::vector<Message> log;
  const platform::Colour colour = Rgb(0x12, 0x9A, 0x56);
  const WindowId top = test::MakeTop(*p, std::make_unique<test::Recorder>(&log, colour));
  if (!top) GTEST_SKIP() << "no window can be made: there is no display";
  ASSERT_TRUE(p->Show(top, ShowMode::kNormal));
  // No message has been taken from the queue since Show: whatever the window holds now was
  // painted inside it.
  HWND hwnd = FindWindowW(nullptr, L"窗口");
  ASSERT_TRUE(hwnd);
  EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE)) << "a paint is still due";
  HDC dc = GetDC(hwnd);
  const COLORREF shown = GetPixel(dc, 100, 50);
  ReleaseDC(hwnd, dc);
  EXPECT_EQ(shown, COLORREF(colour));  // both 0x00BBGGRR
}

}  // namespace
