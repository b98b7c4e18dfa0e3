// A message another thread sends is handled inside the loop's wait, which then goes on waiting:
// the backend posts itself a wake-up so that the wait returns and the core runs. Needs a display
// (tests/windows/on_display.sh gives Wine one); without one no window can be made and the test
// is skipped.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/test_support.h"

namespace {

TEST(Win32WakeTest, TheWakeUpOutlivesTheWindowThatGotTheSentMessage) {
  std::string why;
  std::unique_ptr<platform::Platform> p = platform::OpenSystemPlatform(&why);
  ASSERT_TRUE(p) << why;
  const platform::WindowId main = test::MakeTop(*p);
  if (!main) GTEST_SKIP() << "no window can be made: there is no display";
  platform::TopLevelSpec spec{"另一个窗口", "", {}, {320, 100, 206, 125}};
  const platform::WindowId other = p->CreateTopLevel(std::move(spec));
  ASSERT_TRUE(other);
  ASSERT_TRUE(p->Show(main, platform::ShowMode::kNormal));
  ASSERT_TRUE(p->Show(other, platform::ShowMode::kNormal));
  HWND main_hwnd = FindWindowW(nullptr, L"窗口"), other_hwnd = FindWindowW(nullptr, L"另一个窗口");
  ASSERT_TRUE(main_hwnd && other_hwnd);

  // Another thread's message to the other window, handled by a look at the queue; then that
  // window goes, and whatever was posted to it with it.
  std::atomic<bool> answered = false;
  std::thread sender([&] {
    SendMessageW(other_hwnd, WM_NULL, 0, 0);
    answered = true;
  });
  MSG msg;
  while (!answered) {
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    Sleep(1);
  }
  sender.join();
  ASSERT_TRUE(p->Destroy(other));

  // One wait: it returns on the wake-up. Were that lost, only the watchdog's message, posted
  // after ten seconds, would end it.
  std::mutex m;
  std::condition_variable cv;
  bool waited = false, woken_by_watchdog = false;
  std::thread watchdog([&] {
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return waited; })) {
      woken_by_watchdog = true;
      PostMessageW(main_hwnd, WM_NULL, 0, 0);
    }
  });
  int asked = 0;
  p->RunLoopUntil([&] { return ++asked > 1; });
  {
    std::lock_guard lock(m);
    waited = true;
  }
  cv.notify_one();
  watchdog.join();
  EXPECT_FALSE(woken_by_watchdog) << "the wait went on after the sent message was handled";
}

}  // namespace
