// The integer factor by which a HiDPI desktop asks windows to be drawn larger, chosen as desktop
// toolkits choose it: GDK_SCALE when it is set (the whole number it starts with, at least 1);
// otherwise the resources' Xft.dpi over 96 (2 from 192 dpi, 3 from 288); otherwise 1. The resources
// belong to whoever wrote them on the root window, so the factor is held to kMaxScaleFactor: a huge
// one would only make surfaces no screen can show.
#pragma once

#include <string_view>

#include "platform/core/geometry.h"

namespace platform {

// gdk_scale: the environment variable's value, or null when it is not set; resources: the X
// resource database text of the root window (lines "name: value"), empty when there is none.
int ChooseScaleFactor(const char* gdk_scale, std::string_view resources);

}  // namespace platform
