// The module's one entry (wayland_module.h).
#include "platform/backends/wayland/wayland_module.h"

#include "platform/backends/wayland/wayland_backend.h"
#include "platform/system/system.h"

// Exported with C linkage and default visibility, so the program can find it by name.
extern "C" __attribute__((visibility("default"))) platform::Backend* lanshaji_open_wayland_backend(
    const char* program_name, std::string* why, platform::PollingBackend** polling) {
  // Checked against the type the program calls it through.
  static_assert(std::is_same_v<decltype(&lanshaji_open_wayland_backend),
                               platform::wayland::OpenModuleBackend>);
  // Set first, so any diagnostic that opening prints starts with the program's name.
  platform::os::SetProgramName(program_name);
  // On failure this is null: *polling becomes null as well, and null is returned.
  std::unique_ptr<platform::wayland::WaylandBackend> backend =
      platform::wayland::WaylandBackend::Open(why);
  *polling = backend.get();
  // Ownership passes to the caller, which deletes the backend through the virtual destructor.
  return backend.release();
}
