// Frames drawn by the program, through libdecor, where the compositor draws none (it offers no
// xdg-decoration: weston, GNOME's mutter), as FLTK and GLFW do. libdecor makes the window's
// xdg-shell roles itself and draws the frame around the surface with its plugin; the window
// keeps its fixed size (no resizing, no full screen).
#include <libdecor.h>

#include "platform/backends/wayland/wayland_backend.h"
#include "platform/system/system.h"

namespace platform::wayland {
namespace {

using Toplevel = WaylandBackend::Toplevel;
Toplevel& Of(void* data) { return *static_cast<Toplevel*>(data); }

void Error(libdecor*, libdecor_error, const char* message) {
  // The library's words are an argument, never the format.
  os::Diagnose("window frames: %s", message ? message : "an error");
}
libdecor_interface kLibdecorListener = {Error, {}};

void Configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
  Toplevel& t = Of(data);
  const bool first = !t.configured;
  // Whatever size is suggested, the content keeps its own.
  const Size surface = WaylandBackend::SurfaceSize(t);
  libdecor_state* state = libdecor_state_new(surface.w, surface.h);
  libdecor_frame_commit(frame, state, configuration);
  libdecor_state_free(state);
  t.backend->OnConfigured(t);
  // The frame was drawn again for the new state (active or not) into its own surfaces, which
  // show only with the window's next commit: without it the compositor drops the frame's old
  // buffers and shows none until the pointer passes over it. The first is committed with the
  // window's first picture.
  if (!first && t.surface) wl_surface_commit(t.surface);
}
void Close(libdecor_frame*, void* data) { Of(data).backend->OnCloseRequest(Of(data)); }
void Commit(libdecor_frame*, void* data) {
  if (Of(data).surface) wl_surface_commit(Of(data).surface);
}
void DismissPopup(libdecor_frame*, const char*, void*) {}
libdecor_frame_interface kFrameListener = {Configure, Close, Commit, DismissPopup, {}};

}  // namespace

bool WaylandBackend::DrawsFrames() {
  if (decorations_) return false;  // the compositor's own
  if (!frames_) frames_ = libdecor_new(display_, &kLibdecorListener);
  return frames_ != nullptr;
}

void WaylandBackend::MapFramed(Toplevel& t) {
  t.frame = libdecor_decorate(frames_, t.surface, &kFrameListener, &t);
  if (!t.frame) return;
  libdecor_frame_set_title(t.frame, t.title.c_str());
  libdecor_frame_set_app_id(t.frame, kAppId);
  libdecor_frame_unset_capabilities(
      t.frame, libdecor_capabilities(LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN));
  SetFramedSize(t);
  if (Toplevel* owner = Find(t.owner); owner && owner->frame)
    libdecor_frame_set_parent(t.frame, owner->frame);
  libdecor_frame_map(t.frame);
}

void WaylandBackend::SetFramedSize(Toplevel& t) {
  const Size surface = SurfaceSize(t);
  libdecor_frame_set_min_content_size(t.frame, surface.w, surface.h);
  libdecor_frame_set_max_content_size(t.frame, surface.w, surface.h);
}

void WaylandBackend::UnmapFramed(Toplevel& t) {
  if (t.frame) libdecor_frame_unref(t.frame);
  t.frame = nullptr;
}

void WaylandBackend::MinimizeFramed(Toplevel& t) {
  if (t.frame) libdecor_frame_set_minimized(t.frame);
}

void WaylandBackend::MoveFramed(Toplevel& t, uint32_t serial) {
  if (t.frame) libdecor_frame_move(t.frame, seat_, serial);
}

void WaylandBackend::EndFrames() {
  if (frames_) libdecor_unref(frames_);
  frames_ = nullptr;
}

}  // namespace platform::wayland
