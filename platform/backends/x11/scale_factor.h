// The scale by which a HiDPI desktop asks windows to be drawn larger, chosen as desktop toolkits
// choose it: GDK_SCALE when it is set (the whole number it starts with, at least 1); otherwise the
// resources' Xft.dpi, in the quarter steps desktops offer (120 dpi is 1.25, 144 is 1.5, a value
// between two steps takes the lower, as 100 dpi is still 1); otherwise 1. The resources belong to
// whoever wrote them on the root window, so the scale is held to Scale::kMaxDpi: a huge one would
// only make surfaces no screen can show.
#pragma once

#include <string_view>

#include "platform/base/scale.h"

namespace platform {

// gdk_scale: the environment variable's value, or null when it is not set; resources: the X
// resource database text of the root window (lines "name: value"), empty when there is none.
Scale ChooseScale(const char* gdk_scale, std::string_view resources);

}  // namespace platform
