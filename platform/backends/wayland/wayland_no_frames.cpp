// A build without libdecor: no frames of the program's own. Under a compositor that draws none
// the windows show bare.
#include "platform/backends/wayland/wayland_backend.h"

namespace platform::wayland {

bool WaylandBackend::DrawsFrames() { return false; }
void WaylandBackend::MapFramed(Toplevel&) {}
void WaylandBackend::SetFramedSize(Toplevel&) {}
void WaylandBackend::UnmapFramed(Toplevel&) {}
void WaylandBackend::MinimizeFramed(Toplevel&) {}
void WaylandBackend::MoveFramed(Toplevel&, uint32_t) {}
void WaylandBackend::EndFrames() {}

}  // namespace platform::wayland
