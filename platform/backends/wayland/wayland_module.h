// The Wayland backend is a module of its own, lanshaji-gifts-wayland.so, opened only in a Wayland
// session: a start on X11 maps none of libwayland-client, libwayland-cursor, xkbcommon and
// libdecor. What the module and the program that opens it agree on is here. The module has its
// own copy of what it uses of the platform and of the C++ library, and exports this one function.
#pragma once

#include <string>

#include "platform/core/backend.h"
#include "platform/core/polling_backend.h"

namespace platform::wayland {

inline constexpr char kModuleFile[] = "lanshaji-gifts-wayland.so";
inline constexpr char kOpenSymbol[] = "lanshaji_open_wayland_backend";

// Opens the backend, which the caller then owns (its destructor is virtual), and sets *polling to
// its poll()-based wait; null and *why when there is no Wayland session or it lacks what the
// program needs. `program_name` begins the module's diagnostics, as the program's own.
using OpenModuleBackend = Backend* (*)(const char* program_name, std::string* why,
                                       PollingBackend** polling);

}  // namespace platform::wayland
