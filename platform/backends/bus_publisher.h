// Linux's accessibility: the accessible tree published on the AT-SPI bus through ATK, once the
// display has such a bus and the desktop wants the tree (AssistiveStatus), or cannot say whether
// it does. Served from the X backend's wait for as long as it lives.
#pragma once

#include <memory>

#include "platform/a11y/accessible.h"

namespace platform {

class Platform;
namespace x11 {
class X11Backend;
}

// Nothing when the display names no accessibility bus: then nothing more is loaded, asked or
// woken for.
std::unique_ptr<AccessibilityPublisher> StartBusPublisher(Platform& platform, x11::X11Backend* x11);

}  // namespace platform
