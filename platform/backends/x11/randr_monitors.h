// The primary monitor of RandR 1.5's answer to GetMonitors.
#pragma once

#include <xcb/randr.h>

#include "platform/base/geometry.h"

namespace platform::x11 {

// The monitor marked primary, else the first; empty when there is none. Read within the reply's
// own length, whatever counts it gives.
Rect PrimaryMonitorOf(const xcb_randr_get_monitors_reply_t& reply);

}  // namespace platform::x11
