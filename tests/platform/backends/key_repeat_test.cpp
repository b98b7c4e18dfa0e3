// A held key's repeats on Wayland, where the client makes them: when they come, how many after a
// late wake-up, and what stops them.
#include "platform/backends/wayland/key_repeat.h"

#include <gtest/gtest.h>

namespace {

using platform::wayland::KeyRepeat;
using std::chrono::milliseconds;

TEST(KeyRepeatTest, RepeatsAfterTheDelayAtTheRateAndCatchesUpBoundedly) {
  KeyRepeat r;
  r.SetRate(25, 400);  // every 40 ms after 400
  const KeyRepeat::Clock::time_point t0{};
  r.Press(57, t0);
  uint32_t key = 0;
  EXPECT_EQ(r.MillisecondsLeft(t0), 400);
  EXPECT_EQ(r.Due(t0 + milliseconds(399), &key), 0);
  EXPECT_EQ(r.Due(t0 + milliseconds(400), &key), 1);
  EXPECT_EQ(key, 57u);
  EXPECT_EQ(r.MillisecondsLeft(t0 + milliseconds(410)), 30);
  EXPECT_EQ(r.Due(t0 + milliseconds(439), &key), 0);
  EXPECT_EQ(r.Due(t0 + milliseconds(440), &key), 1);
  // Held up for two seconds: a bounded catch-up, then the rate again from the schedule.
  EXPECT_EQ(r.Due(t0 + milliseconds(2440), &key), KeyRepeat::kMaxCatchUp);
  EXPECT_EQ(r.MillisecondsLeft(t0 + milliseconds(2440)), 40);
  EXPECT_EQ(r.Due(t0 + milliseconds(2470), &key), 0);
}

TEST(KeyRepeatTest, ReleaseAnotherKeyOrNoRateStopsIt) {
  const KeyRepeat::Clock::time_point t0{};
  uint32_t key = 0;
  struct Case {
    const char* what;
    void (*after_press)(KeyRepeat&);
    int due;
  };
  const Case cases[] = {
      {"held", [](KeyRepeat&) {}, 1},
      {"released", [](KeyRepeat& r) { r.Release(57); }, 0},
      {"another key released", [](KeyRepeat& r) { r.Release(30); }, 1},
      {"stopped (focus left)", [](KeyRepeat& r) { r.Stop(); }, 0},
      {"rate set to 0", [](KeyRepeat& r) { r.SetRate(0, 400); }, 0},
      // A compositor's nonsense is bounded: no delay below 0, no more than 1000 a second, and
      // no more at once than the catch-up.
      {"absurd rate and delay",
       [](KeyRepeat& r) {
         r.SetRate(1 << 30, -5);
         r.Press(57, {});
       },
       KeyRepeat::kMaxCatchUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyRepeat r;
    r.SetRate(25, 400);
    r.Press(57, t0);
    c.after_press(r);
    EXPECT_EQ(r.Due(t0 + milliseconds(400), &key), c.due);
  }
  KeyRepeat other;
  other.SetRate(25, 400);
  other.Press(57, t0);
  other.Press(30, t0 + milliseconds(300));  // the newer key is the one repeated
  EXPECT_EQ(other.Due(t0 + milliseconds(700), &key), 1);
  EXPECT_EQ(key, 30u);
  KeyRepeat none;
  none.SetRate(0, 0);
  none.Press(57, t0);
  EXPECT_EQ(none.MillisecondsLeft(t0), -1);
}

}  // namespace
