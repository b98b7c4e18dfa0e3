/*
 * Finds the primary monitor's rectangle by walking the monitor records of a RandR GetMonitors
 * reply, never reading past the reply's own length.
 */
#include "platform/backends/x11/randr_monitors.h"

#include <cstddef>
#include <cstring>

namespace platform::x11 {

Rect PrimaryMonitorOf(const xcb_randr_get_monitors_reply_t& reply) {
  // Each monitor is its fixed part and then its outputs, 4 bytes each.
  const auto* at = reinterpret_cast<const uint8_t*>(&reply + 1);
  // The reply's length counts 4-byte units beyond its 32-byte header, so this is where its data
  // ends.
  const uint8_t* end = reinterpret_cast<const uint8_t*>(&reply) + 32 + size_t(reply.length) * 4;
  Rect found;
  for (uint32_t i = 0; i < reply.nMonitors; ++i) {
    xcb_randr_monitor_info_t m;
    if (size_t(end - at) < sizeof m) break;
    std::memcpy(&m, at, sizeof m);
    // Monitor 0 stands as the answer until a monitor marked primary replaces it.
    if (m.primary || i == 0) found = {m.x, m.y, m.width, m.height};
    if (m.primary) break;
    const size_t outputs = size_t(m.nOutput) * 4;
    if (size_t(end - at) - sizeof m < outputs) break;
    at += sizeof m + outputs;
  }
  return found;
}

}  // namespace platform::x11
