/*
 * Opens Xcursor or Xinerama on the first call of its accessor and returns a table of bound
 * functions, or null. Each accessor passes Load its own lambda, so each table has its own one-time
 * static. The table is returned only if the library opens and every listed symbol resolves.
 */
#include "platform/backends/x11/x11_optional_libs.h"

#include <optional>

#include "platform/system/system.h"

namespace platform::x11 {
namespace {

// Opens `name` once and binds every function; the library stays for the rest of the run.
template <typename Functions, typename BindAll>
const Functions* Load(const char* name, BindAll bind_all) {
  // Initialised once, so a failed open or bind is remembered and never retried, and every later
  // call returns the same pointer.
  static const std::optional<Functions> loaded = [&]() -> std::optional<Functions> {
    std::optional<os::Library> library = os::Library::Open(name, nullptr);
    if (!library) return std::nullopt;
    library->Keep();
    Functions f;
    if (!bind_all(*library, f)) return std::nullopt;
    return f;
  }();
  return loaded ? &*loaded : nullptr;
}

template <typename F>
bool Bind(const os::Library& library, const char* name, F* f) {
  *f = reinterpret_cast<F>(library.Symbol(name));
  return *f != nullptr;
}

}  // namespace

const XcursorFunctions* Xcursor() {
  return Load<XcursorFunctions>("libXcursor.so.1", [](const os::Library& l, XcursorFunctions& f) {
    // The && chain stops at the first missing symbol, discarding the whole table.
    return Bind(l, "XcursorImageCreate", &f.ImageCreate) &&
           Bind(l, "XcursorImageLoadCursor", &f.ImageLoadCursor) &&
           Bind(l, "XcursorImageDestroy", &f.ImageDestroy) &&
           Bind(l, "XcursorLibraryLoadCursor", &f.LibraryLoadCursor);
  });
}

const XineramaFunctions* Xinerama() {
  return Load<XineramaFunctions>("libXinerama.so.1",
                                 [](const os::Library& l, XineramaFunctions& f) {
                                   return Bind(l, "XineramaIsActive", &f.IsActive) &&
                                          Bind(l, "XineramaQueryScreens", &f.QueryScreens);
                                 });
}

}  // namespace platform::x11
