// Helpers shared by the headless tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/headless/headless_backend.h"
#include "platform/backends/system_platform.h"
#include "platform/core/platform.h"

namespace test {

// A platform on the headless backend, with the backend kept at hand for the test.
struct HeadlessPlatform {
  platform::HeadlessBackend* backend;
  std::unique_ptr<platform::Platform> platform;

  // screen in device pixels, of the scale given.
  explicit HeadlessPlatform(platform::Size screen = {1280, 1024}, int depth = 24,
                            platform::Scale scale = platform::Scale()) {
    auto b = std::make_unique<platform::HeadlessBackend>(screen, depth, scale);
    backend = b.get();
    platform = platform::PlatformOver(std::move(b));
  }
  // A scripted test passes only when every step it scripted ran: a step left over means the
  // loop ended before it (a window closed too early, a quit nobody asked for).
  ~HeadlessPlatform() {
    EXPECT_EQ(backend->StepsLeft(), 0u) << "a scripted step never ran: the loop ended before it";
  }
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;
  // Runs the loop until the script is done or a quit arrives; returns the exit code.
  int RunLoop() {
    return *platform->RunLoopUntil([] { return false; });
  }
};

// Records the messages it receives and fills itself with one colour.
struct Recorder : platform::WindowHandler {
  std::vector<platform::Message>* log;
  platform::Colour colour;
  Recorder(std::vector<platform::Message>* l, platform::Colour c) : log(l), colour(c) {}
  int32_t OnMessage(platform::Platform&, const platform::Message& m) override {
    log->push_back(m);
    return 1;
  }
  void Paint(platform::Platform& p, platform::WindowId id, platform::Canvas& c) override {
    c.FillRect(p.ClientRect(id), colour);
  }
};

inline int Count(const std::vector<platform::Message>& log, platform::MessageType t) {
  return int(std::count_if(log.begin(), log.end(),
                           [t](const platform::Message& m) { return m.type == t; }));
}

// A shown-to-be 200 x 100 top-level window (client area) with the given handler.
inline platform::WindowId MakeTop(platform::Platform& p,
                                  std::unique_ptr<platform::WindowHandler> h = nullptr) {
  platform::TopLevelSpec spec{"窗口", "", {}, {100, 100, 206, 125}};
  spec.handler = std::move(h);
  return p.CreateTopLevel(std::move(spec));
}

// The colour (0x00BBGGRR) of an opaque pixel.
inline uint32_t ColourOf(uint32_t argb) {
  return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

// A 24-bit BMP whose pixel (x, y) has the colour f(x, y) (0x00BBGGRR).
template <typename F>
std::vector<uint8_t> MakeBmp(int w, int h, F f) {
  const int stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> b(54 + size_t(stride) * h, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, uint32_t(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  b[26] = 1, b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = f(x, y);
      size_t at = 54 + size_t(h - 1 - y) * stride + size_t(x) * 3;
      b[at] = uint8_t(c >> 16), b[at + 1] = uint8_t(c >> 8), b[at + 2] = uint8_t(c);
    }
  return b;
}

std::vector<uint8_t> ReadFile(const std::string& path);
// Runs a shell command; true when it exits 0.
bool Run(const std::string& command);
std::string TempDir();

}  // namespace test
