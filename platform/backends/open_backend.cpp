/*
 * Chooses X11 as the backend for real use, with no fallback.
 */
#include "platform/backends/open_backend.h"

#include "platform/backends/x11/x11_backend.h"

namespace platform {

std::unique_ptr<Backend> OpenDefaultBackend(std::string* why) { return x11::X11Backend::Open(why); }

}  // namespace platform
