// The primary monitor is read from the server's answer as the protocol lays it out, and never
// past the answer's own length.
#include "platform/backends/x11/randr_monitors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Monitor {
  bool primary;
  platform::Rect r;
  int outputs;
};

// A GetMonitors reply with these monitors; `length` in 4-byte units after the first 32 bytes,
// or -1 for the true one.
std::vector<uint32_t> Reply(const std::vector<Monitor>& monitors, int length = -1, int count = -1) {
  std::vector<uint32_t> words(8, 0);
  for (const Monitor& m : monitors) {
    xcb_randr_monitor_info_t info{};
    info.primary = m.primary;
    info.nOutput = uint16_t(m.outputs);
    info.x = int16_t(m.r.x);
    info.y = int16_t(m.r.y);
    info.width = uint16_t(m.r.w);
    info.height = uint16_t(m.r.h);
    const size_t at = words.size();
    words.resize(at + sizeof info / 4 + size_t(m.outputs), 0xdeadbeef);
    std::memcpy(&words[at], &info, sizeof info);
  }
  auto* reply = reinterpret_cast<xcb_randr_get_monitors_reply_t*>(words.data());
  reply->length = length >= 0 ? uint32_t(length) : uint32_t(words.size() - 8);
  reply->nMonitors = count >= 0 ? uint32_t(count) : uint32_t(monitors.size());
  return words;
}

platform::Rect Primary(const std::vector<uint32_t>& words) {
  return platform::x11::PrimaryMonitorOf(
      *reinterpret_cast<const xcb_randr_get_monitors_reply_t*>(words.data()));
}

TEST(RandrMonitorsTest, TheMarkedMonitorElseTheFirst) {
  const platform::Rect a{0, 0, 1280, 1024}, b{1280, 0, 1920, 1080}, c{-800, 100, 800, 600};
  struct Case {
    const char* what;
    std::vector<Monitor> monitors;
    platform::Rect want;
  } cases[] = {
      {"none", {}, {}},
      {"one, not marked", {{false, a, 1}}, a},
      {"the primary second", {{false, a, 1}, {true, b, 1}}, b},
      {"the primary third, after outputs to skip", {{false, a, 3}, {false, c, 0}, {true, b, 2}}, b},
      {"none marked: the first", {{false, c, 2}, {false, b, 1}}, c},
      {"two marked: the first of them", {{true, a, 1}, {true, b, 1}}, a},
  };
  for (const Case& k : cases) EXPECT_EQ(Primary(Reply(k.monitors)), k.want) << k.what;
}

TEST(RandrMonitorsTest, CountsBeyondTheReplyAreNotRead) {
  const platform::Rect a{0, 0, 1280, 1024}, b{1280, 0, 1920, 1080};
  // More monitors said than sent: the ones sent are read.
  EXPECT_EQ(Primary(Reply({{false, a, 0}, {true, b, 0}}, -1, 1000)), b);
  // A length that ends inside the second monitor: only the first is read.
  EXPECT_EQ(Primary(Reply({{false, a, 0}, {true, b, 0}}, 6)), a);
  // An output count past the end: the monitor is read, nothing after it.
  EXPECT_EQ(Primary(Reply({{false, a, 60000}}, 6)), a);
  // A length of 0 with monitors said: none.
  EXPECT_EQ(Primary(Reply({{true, a, 0}}, 0)), platform::Rect{});
}

}  // namespace
