// Linux's accessibility: the accessible tree published on the AT-SPI bus through ATK once the
// desktop wants it (AssistiveStatus on the session bus), or, where the session bus cannot say,
// once the display names an accessibility bus. Served from the backend's wait for as long as it
// lives.
#pragma once

#include <memory>

#include "platform/a11y/accessible.h"

namespace platform {

class Platform;
class PollingBackend;

// Nothing when there is neither a session bus to ask nor an accessibility bus named by the
// display: then nothing more is loaded, asked or woken for.
std::unique_ptr<AccessibilityPublisher> StartBusPublisher(Platform& platform,
                                                          PollingBackend* backend);

}  // namespace platform
