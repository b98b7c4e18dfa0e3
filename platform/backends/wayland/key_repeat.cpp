#include "platform/backends/wayland/key_repeat.h"

#include <algorithm>

namespace platform::wayland {

void KeyRepeat::SetRate(int32_t per_second, int32_t delay_ms) {
  repeats_ = per_second > 0;
  if (!repeats_) {
    held_.reset();
    return;
  }
  // Bounded against a compositor's nonsense: at most 1000 a second, at most 10 s of delay.
  interval_ = std::chrono::microseconds(1000000 / std::min(per_second, int32_t(1000)));
  delay_ = std::chrono::milliseconds(std::clamp(delay_ms, int32_t(0), int32_t(10000)));
}

void KeyRepeat::Press(uint32_t key, Clock::time_point now) {
  if (!repeats_) return;
  held_ = key;
  next_ = now + delay_;
}

void KeyRepeat::Release(uint32_t key) {
  if (held_ == key) held_.reset();
}

int KeyRepeat::Due(Clock::time_point now, uint32_t* key) {
  if (!held_ || now < next_) return 0;
  *key = *held_;
  // Every tick up to now has passed; the next is the first after now, whatever was skipped.
  const int64_t passed = (now - next_) / interval_ + 1;
  next_ += passed * interval_;
  return int(std::min<int64_t>(passed, kMaxCatchUp));
}

int KeyRepeat::MillisecondsLeft(Clock::time_point now) const {
  if (!held_) return -1;
  if (now >= next_) return 0;
  return int(std::chrono::ceil<std::chrono::milliseconds>(next_ - now).count());
}

}  // namespace platform::wayland
