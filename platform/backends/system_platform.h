// The one place that chooses what this operating system gives the platform: the windowing
// backend, the text engine, the sound player and the accessibility publisher (linux_platform.cpp
// on Linux). Everything above asks here and never names a backend.
#pragma once

#include <memory>
#include <string>

#include "platform/core/platform.h"

namespace platform {

// The text engine of this system; it lives as long as the process.
TextEngine& SystemTextEngine();

// The platform on the user's display with every part of the system, or nothing (and *why) when
// there is no display or it cannot show the program's pixels.
std::unique_ptr<Platform> OpenSystemPlatform(std::string* why);

// A platform over another backend (the tests' headless one), with the system's text engine and
// sound player and no accessibility publisher.
std::unique_ptr<Platform> PlatformOver(std::unique_ptr<Backend> backend);

}  // namespace platform
