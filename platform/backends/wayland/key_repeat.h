// A held key's repeats, as a Wayland client makes them itself: the compositor only says how fast
// (wl_keyboard.repeat_info) and when the key goes down and up. The first repeat comes `delay`
// after the press, then `rate` a second; a wait that woke late catches up, but by a bounded
// number, so a program held up for seconds does not then type dozens of keys at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace platform::wayland {

class KeyRepeat {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMaxCatchUp = 2;

  // rate 0: keys do not repeat (as the protocol says).
  void SetRate(int32_t per_second, int32_t delay_ms);
  // A key that repeats went down: it repeats until it goes up or another key goes down.
  void Press(uint32_t key, Clock::time_point now);
  void Release(uint32_t key);
  void Stop() { held_.reset(); }

  // How many repeats of the held key are due by `now` (at most kMaxCatchUp), and which key.
  int Due(Clock::time_point now, uint32_t* key);
  // Milliseconds until the next repeat, rounded up; -1 when none will come.
  int MillisecondsLeft(Clock::time_point now) const;

 private:
  Clock::duration interval_ = std::chrono::milliseconds(40);  // 25 a second, X11's default
  Clock::duration delay_ = std::chrono::milliseconds(600);
  bool repeats_ = true;
  std::optional<uint32_t> held_;
  Clock::time_point next_;
};

}  // namespace platform::wayland
