// A run time on the headless backend, built from the real forms or from test forms.
#pragma once

#include <map>
#include <string>

#include "runtime/runtime.h"
#include "tests/support/test_support.h"

namespace test {

constexpr uint32_t kMain = 0x52010001;
constexpr uint32_t kGifts = 0x52010008;
// The window of the test forms, and its own unit.
constexpr uint32_t kTest = 0x52010077;
constexpr uint32_t kTestUnit = 0x06010070;
// How a fatal error's exit code -1 reaches the test: a byte on POSIX systems, the whole 32 bits
// on Windows.
#ifdef _WIN32
constexpr int kFatalExitStatus = -1;
#else
constexpr int kFatalExitStatus = 255;
#endif

// The embedded forms, as (file name, text).
std::vector<std::pair<std::string, std::string>> EmbeddedFormTexts();

struct RuntimeHarness {
  HeadlessPlatform h;
  std::map<std::string, runtime::Bytes, std::less<>> assets;
  std::vector<std::pair<std::string, std::string>> form_texts;
  std::vector<runtime::HandlerEntry> handlers;
  std::unique_ptr<runtime::Runtime> rt;

  explicit RuntimeHarness(platform::Size screen = {1280, 1024}, int depth = 24,
                          platform::Scale scale = platform::Scale());
  // Makes the run time from form_texts, assets and handlers (call after changing them).
  runtime::Runtime& Start();
  // Forms of one test window (kTest): its own unit's settings, then the controls' units.
  void UseTestWindow(const std::string& settings, const std::string& controls = "");
  // Starts the run time, initialises it and loads the test window (no owner, not modal);
  // whether it loaded.
  bool LoadTestWindow();
  platform::Platform& p() { return *h.platform; }
  platform::HeadlessBackend& backend() { return *h.backend; }
  platform::WindowId Top(uint32_t number) const;
  platform::WindowId Control(uint32_t number, const std::string& name) const;
  // A device pixel of a window's client area as 0x00BBGGRR.
  uint32_t Pixel(uint32_t number, int x, int y);
  // A click at the middle of a control, where the screen shows it.
  void Click(uint32_t number, const std::string& control);
};

}  // namespace test
