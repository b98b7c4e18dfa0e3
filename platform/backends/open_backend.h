// The one place that chooses the backend for real use.
#pragma once

#include <memory>
#include <string>

#include "platform/core/backend.h"

namespace platform {

// The X11 backend on the display of $DISPLAY, or nothing (and *why) when there is no display or
// it cannot show the program's pixels.
std::unique_ptr<Backend> OpenDefaultBackend(std::string* why);

}  // namespace platform
