#include "platform/backends/wayland/wayland_backend.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/backends/keysyms/keysyms.h"
#include "platform/backends/wayland/wayland_listeners.h"
#include "platform/system/system.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform::wayland {
namespace {

// Outputs followed for their scales; a compositor that announces more gets no more attention.
constexpr size_t kMaxOutputs = 16;

// Activation tokens asked for and not yet given.
constexpr size_t kMaxActivationTokens = 8;

// Buffers a window may have at once: one shown, one being read, one being written.
constexpr size_t kMaxBuffers = 3;

[[noreturn]] void ConnectionLost() { os::EndOnLostConnection("the Wayland compositor"); }

int SharedMemory(size_t bytes) {
  int fd = memfd_create("lanshaji-buffer", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (ftruncate(fd, off_t(bytes)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<WaylandBackend> WaylandBackend::Open(std::string* why) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if ((!name || !*name) && !std::getenv("WAYLAND_SOCKET")) {
    *why = "no Wayland session (WAYLAND_DISPLAY is not set)";
    return nullptr;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    *why = "no Wayland compositor answers at \"" + std::string(name ? name : "") + "\"";
    return nullptr;
  }
  std::unique_ptr<WaylandBackend> b(new WaylandBackend(display));
  if (!b->Bind(why)) return nullptr;
  if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); bus && *bus) {
    WaylandBackend* self = b.get();
    b->requests_ = BusRequests::Offer(
        bus, kAppId, uint32_t(getpid()),
        [self](WindowId top, int32_t control, int32_t first, int32_t second, uint32_t token) {
          return self->sink_ && self->sink_->OnRequest(top, control, first, second, token);
        });
  }
  return b;
}

bool WaylandBackend::Bind(std::string* why) {
  // Ready before any event can come: the keymap may arrive inside any round trip, the frames'
  // drawer's own among them.
  xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  // The globals, then what binding them announced (the seat's capabilities, the output's mode);
  // frames of our own, where the globals say the compositor draws none, learn theirs meanwhile
  // (a frame made before its drawer has them is not drawn until the pointer passes over it).
  if (wl_display_roundtrip(display_) < 0 || (DrawsFrames(), wl_display_roundtrip(display_) < 0)) {
    *why = "the Wayland compositor closed the connection";
    return false;
  }
  if (!compositor_ || !shm_ || !wm_base_) {
    *why = "the Wayland compositor offers no xdg-shell windows";
    return false;
  }
  cursor_surface_ = wl_compositor_create_surface(compositor_);
  return true;
}

WaylandBackend::~WaylandBackend() {
  for (auto& [id, t] : toplevels_) Unmap(t);
  toplevels_.clear();
  EndFrames();
  if (key_state_) xkb_state_unref(key_state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  if (xkb_) xkb_context_unref(xkb_);
  if (cursor_surface_) wl_surface_destroy(cursor_surface_);
  if (cursor_theme_) wl_cursor_theme_destroy(cursor_theme_);
  if (pointer_) wl_pointer_destroy(pointer_);
  if (keyboard_) wl_keyboard_destroy(keyboard_);
  if (seat_) wl_seat_destroy(seat_);
  for (const Output& o : outputs_) wl_output_destroy(o.output);
  for (const auto& [token, id] : activating_) xdg_activation_token_v1_destroy(token);
  if (activation_) xdg_activation_v1_destroy(activation_);
  if (fractional_scales_) wp_fractional_scale_manager_v1_destroy(fractional_scales_);
  if (viewporter_) wp_viewporter_destroy(viewporter_);
  if (decorations_) zxdg_decoration_manager_v1_destroy(decorations_);
  if (wm_base_) xdg_wm_base_destroy(wm_base_);
  if (shm_) wl_shm_destroy(shm_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (registry_) wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

void WaylandBackend::OnGlobal(wl_registry* registry, uint32_t name, const char* interface,
                              uint32_t version) {
  auto bind = [&](const wl_interface* what, uint32_t most) {
    return wl_registry_bind(registry, name, what, std::min(version, most));
  };
  if (!std::strcmp(interface, wl_compositor_interface.name)) {
    compositor_ = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (!std::strcmp(interface, wl_shm_interface.name)) {
    shm_ = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (!std::strcmp(interface, xdg_wm_base_interface.name)) {
    wm_base_ = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
    xdg_wm_base_add_listener(wm_base_, &kWmBaseListener, this);
  } else if (!std::strcmp(interface, wl_seat_interface.name) && !seat_) {
    seat_ = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
    wl_seat_add_listener(seat_, &kSeatListener, this);
  } else if (!std::strcmp(interface, wl_output_interface.name) && outputs_.size() < kMaxOutputs) {
    auto* output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
    wl_output_add_listener(output, &kOutputListener, this);
    outputs_.push_back({output, 1});
  } else if (!std::strcmp(interface, zxdg_decoration_manager_v1_interface.name)) {
    decorations_ =
        static_cast<zxdg_decoration_manager_v1*>(bind(&zxdg_decoration_manager_v1_interface, 1));
  } else if (!std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name)) {
    fractional_scales_ = static_cast<wp_fractional_scale_manager_v1*>(
        bind(&wp_fractional_scale_manager_v1_interface, 1));
  } else if (!std::strcmp(interface, wp_viewporter_interface.name)) {
    viewporter_ = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
  } else if (!std::strcmp(interface, xdg_activation_v1_interface.name)) {
    activation_ = static_cast<xdg_activation_v1*>(bind(&xdg_activation_v1_interface, 1));
  }
}

WaylandBackend::Toplevel* WaylandBackend::Find(WindowId id) {
  auto it = toplevels_.find(id);
  return it == toplevels_.end() ? nullptr : &it->second;
}

Size WaylandBackend::SurfaceSize(const Toplevel& t) {
  return {t.scale.ToLogical(t.size.w), t.scale.ToLogical(t.size.h)};
}

Size WaylandBackend::BufferSize(const Toplevel& t) {
  // What the compositor maps onto the surface pixel for pixel: the surface's size times the
  // scale, rounded. The core's device size may be a pixel less (its pixels follow logical ones).
  if (!t.viewport) return t.size;
  const Size surface = SurfaceSize(t);
  const double f = t.scale.factor();
  return {int(std::lround(surface.w * f)), int(std::lround(surface.h * f))};
}

Point WaylandBackend::ToDevice(WindowId id, double x, double y) {
  const Toplevel* t = Find(id);
  const double f = t ? t->scale.factor() : 1.0;
  return {int(std::floor(x * f)), int(std::floor(y * f))};
}

Scale WaylandBackend::ScreenScale() {
  if (FractionalScales() || outputs_.empty()) return Scale();
  return Scale::Times(outputs_.front().factor);
}

void WaylandBackend::OnPreferredScale(Toplevel& t, uint32_t scale_120) {
  // In 120ths: 180 is 1.5, which is 144 dots per inch.
  Rescale(t, Scale(int(scale_120 * uint32_t(Scale::kUnscaledDpi) / 120)));
}

void WaylandBackend::Rescale(Toplevel& t, Scale scale) {
  if (scale == t.scale) return;
  const Size surface = SurfaceSize(t);
  t.scale = scale;
  // Wayland has no positions: the suggested rectangle only carries the size.
  sink_->OnScaleChanged(t.id, scale, {0, 0, scale.ToDevice(surface.w), scale.ToDevice(surface.h)});
}

void WaylandBackend::OnOutputMode(wl_output* output, int w, int h) {
  if (!outputs_.empty() && outputs_.front().output == output) output_size_ = {w, h};
}

void WaylandBackend::OnOutputScale(wl_output* output, int32_t factor) {
  for (Output& o : outputs_)
    if (o.output == output) o.factor = std::clamp(factor, 1, Scale::kMaxDpi / Scale::kUnscaledDpi);
  if (FractionalScales()) return;
  for (auto& [id, t] : toplevels_)
    if (t.surface) Rescale(t, Scale::Times(WholeScaleOf(t)));
}

int32_t WaylandBackend::WholeScaleOf(const Toplevel& t) const {
  // On two outputs the window is drawn for the denser one, as GTK does: sharp there, and the
  // compositor shrinks it on the other.
  int32_t factor = 1;
  for (const Output& o : outputs_)
    if (std::find(t.outputs.begin(), t.outputs.end(), o.output) != t.outputs.end())
      factor = std::max(factor, o.factor);
  return factor;
}

void WaylandBackend::OnSurfaceEnter(Toplevel& t, wl_output* output) {
  if (std::find(t.outputs.begin(), t.outputs.end(), output) == t.outputs.end())
    t.outputs.push_back(output);
  if (!FractionalScales()) Rescale(t, Scale::Times(WholeScaleOf(t)));
}

void WaylandBackend::OnSurfaceLeave(Toplevel& t, wl_output* output) {
  t.outputs.erase(std::remove(t.outputs.begin(), t.outputs.end(), output), t.outputs.end());
  // Off every output (being hidden, say) the window keeps the scale it has.
  if (!FractionalScales() && !t.outputs.empty()) Rescale(t, Scale::Times(WholeScaleOf(t)));
}

WaylandBackend::Toplevel* WaylandBackend::BySurface(wl_surface* surface) {
  if (!surface) return nullptr;
  for (auto& [id, t] : toplevels_)
    if (t.surface == surface) return &t;
  return nullptr;
}

bool WaylandBackend::CreateSurface(WindowId id, const SurfaceSpec& spec) {
  // A window that is never shown (only an owner of others) needs nothing of the compositor.
  if (spec.invisible) return true;
  Toplevel& t = toplevels_[id];
  t.backend = this;
  t.id = id;
  if (requests_) requests_->AddWindow(id);
  t.owner = spec.owner;
  t.title = spec.title;
  t.size = {spec.client.w, spec.client.h};
  t.scale = ScreenScale();
  return true;
}

void WaylandBackend::DestroySurface(WindowId id) {
  Toplevel* t = Find(id);
  if (!t) return;
  Unmap(*t);
  if (pointer_window_ == id) pointer_window_ = kNoWindow;
  if (keyboard_window_ == id) {
    keyboard_window_ = kNoWindow;
    key_repeat_.Stop();
  }
  toplevels_.erase(id);
  if (requests_) requests_->RemoveWindow(id);
}

// The roles are made at each showing: a surface whose buffer was taken away must start over
// with a commit that has none, and the compositor's configure.
void WaylandBackend::MapToplevel(Toplevel& t) {
  t.surface = wl_compositor_create_surface(compositor_);
  wl_surface_add_listener(t.surface, &kSurfaceListener, &t);
  // At a fractional scale the buffer has the device's pixels and the viewport shows it at the
  // surface's size: sharp, where a buffer at scale 1 would be stretched.
  if (FractionalScales()) {
    t.fractional =
        wp_fractional_scale_manager_v1_get_fractional_scale(fractional_scales_, t.surface);
    wp_fractional_scale_v1_add_listener(t.fractional, &kFractionalScaleListener, &t);
    t.viewport = wp_viewporter_get_viewport(viewporter_, t.surface);
  }
  if (DrawsFrames()) {
    MapFramed(t);
  } else {
    MapBare(t);
  }
  t.shown = true;
  // Nothing is drawn before the compositor's first configure, which the wait brings: the window
  // is drawn whole then (OnConfigured).
}

void WaylandBackend::MapBare(Toplevel& t) {
  t.xdg = xdg_wm_base_get_xdg_surface(wm_base_, t.surface);
  xdg_surface_add_listener(t.xdg, &kXdgSurfaceListener, &t);
  t.toplevel = xdg_surface_get_toplevel(t.xdg);
  xdg_toplevel_add_listener(t.toplevel, &kToplevelListener, &t);
  xdg_toplevel_set_title(t.toplevel, t.title.c_str());
  xdg_toplevel_set_app_id(t.toplevel, kAppId);
  const Size surface = SurfaceSize(t);
  xdg_toplevel_set_min_size(t.toplevel, surface.w, surface.h);
  xdg_toplevel_set_max_size(t.toplevel, surface.w, surface.h);
  if (Toplevel* owner = Find(t.owner); owner && owner->toplevel)
    xdg_toplevel_set_parent(t.toplevel, owner->toplevel);
  if (decorations_) {
    t.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(decorations_, t.toplevel);
    zxdg_toplevel_decoration_v1_set_mode(t.decoration,
                                         ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  }
  wl_surface_commit(t.surface);
}

void WaylandBackend::OnConfigured(Toplevel& t) {
  const bool first = !t.configured;
  t.configured = true;
  // The whole client area is drawn again into the first buffer the compositor shows.
  if (first && sink_) sink_->OnExposed(t.id, {0, 0, t.size.w, t.size.h});
}

void WaylandBackend::Unmap(Toplevel& t) {
  for (auto& b : t.buffers) {
    wl_buffer_destroy(b->buffer);
    munmap(b->pixels, b->bytes);
  }
  t.buffers.clear();
  if (t.decoration) zxdg_toplevel_decoration_v1_destroy(t.decoration);
  UnmapFramed(t);
  if (t.viewport) wp_viewport_destroy(t.viewport);
  if (t.fractional) wp_fractional_scale_v1_destroy(t.fractional);
  t.viewport = nullptr;
  t.fractional = nullptr;
  if (t.toplevel) xdg_toplevel_destroy(t.toplevel);
  if (t.xdg) xdg_surface_destroy(t.xdg);
  if (t.surface) wl_surface_destroy(t.surface);
  t.decoration = nullptr;
  t.toplevel = nullptr;
  t.xdg = nullptr;
  t.surface = nullptr;
  t.outputs.clear();
  t.shown = t.configured = t.present_due = false;
  wl_display_flush(display_);
}

void WaylandBackend::Show(WindowId id, ShowMode mode) {
  Toplevel* t = Find(id);
  if (!t) return;
  switch (mode) {
    case ShowMode::kHide:
      if (t->shown) Unmap(*t);
      if (keyboard_window_ == id) {
        keyboard_window_ = kNoWindow;
        sink_->OnDeactivated(id);
      }
      break;
    case ShowMode::kMinimized:
      if (!t->shown) MapToplevel(*t);
      if (t->toplevel) xdg_toplevel_set_minimized(t->toplevel);
      MinimizeFramed(*t);
      break;
    case ShowMode::kNormal:
    case ShowMode::kNoActivate:
    case ShowMode::kMaximized:  // a window of fixed size is not maximised
    case ShowMode::kRestore:
      if (!t->shown) MapToplevel(*t);
      break;
  }
  wl_display_flush(display_);
}

void WaylandBackend::Move(WindowId id, Rect, Rect client) {
  // Only the size is the program's to set.
  Toplevel* t = Find(id);
  if (!t || (t->size.w == client.w && t->size.h == client.h)) return;
  t->size = {client.w, client.h};
  if (t->toplevel) {
    const Size surface = SurfaceSize(*t);
    xdg_toplevel_set_min_size(t->toplevel, surface.w, surface.h);
    xdg_toplevel_set_max_size(t->toplevel, surface.w, surface.h);
  }
  if (t->frame) SetFramedSize(*t);
}

void WaylandBackend::Activate(WindowId id) {
  // The compositor decides: ask with a token that names the user's last input.
  Toplevel* t = Find(id);
  if (!t || !t->surface || !activation_ || !seat_) return;
  // A compositor that never answers gets no more than a few questions.
  if (activating_.size() >= kMaxActivationTokens) return;
  Toplevel* from = Find(keyboard_window_ ? keyboard_window_ : pointer_window_);
  xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(activation_);
  xdg_activation_token_v1_add_listener(token, &kActivationTokenListener, this);
  if (input_serial_) xdg_activation_token_v1_set_serial(token, input_serial_, seat_);
  if (from && from->surface) xdg_activation_token_v1_set_surface(token, from->surface);
  xdg_activation_token_v1_set_app_id(token, kAppId);
  xdg_activation_token_v1_commit(token);
  activating_[token] = id;
  wl_display_flush(display_);
}

void WaylandBackend::OnActivationToken(xdg_activation_token_v1* token, const char* text) {
  auto it = activating_.find(token);
  if (it == activating_.end()) return;
  Toplevel* t = Find(it->second);
  activating_.erase(it);
  if (t && t->surface) xdg_activation_v1_activate(activation_, text, t->surface);
}

void WaylandBackend::BeginMoveDrag(WindowId id, Point) {
  Toplevel* t = Find(id);
  if (!t || !seat_ || !input_serial_) return;
  if (t->toplevel) xdg_toplevel_move(t->toplevel, seat_, input_serial_);
  MoveFramed(*t, input_serial_);
}

WaylandBackend::Buffer* WaylandBackend::FreeBuffer(Toplevel& t) {
  const Size size = BufferSize(t);
  // A buffer the compositor still reads is not written. One of an old size goes when free.
  for (auto& b : t.buffers)
    if (!b->busy && b->size.w == size.w && b->size.h == size.h) return b.get();
  auto stale = std::find_if(t.buffers.begin(), t.buffers.end(), [&](const auto& b) {
    return !b->busy && (b->size.w != size.w || b->size.h != size.h);
  });
  if (stale != t.buffers.end()) {
    wl_buffer_destroy((*stale)->buffer);
    munmap((*stale)->pixels, (*stale)->bytes);
    t.buffers.erase(stale);
  }
  if (t.buffers.size() >= kMaxBuffers) return nullptr;
  const int stride = size.w * 4;
  const size_t bytes = size_t(stride) * size_t(size.h);
  if (bytes == 0) return nullptr;
  int fd = SharedMemory(bytes);
  if (fd < 0) return nullptr;
  void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, int32_t(bytes));
  auto b = std::make_unique<Buffer>();
  b->buffer = wl_shm_pool_create_buffer(pool, 0, size.w, size.h, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  b->pixels = static_cast<uint32_t*>(pixels);
  b->bytes = bytes;
  b->size = size;
  b->toplevel = &t;
  wl_buffer_add_listener(b->buffer, &kBufferListener, b.get());
  t.buffers.push_back(std::move(b));
  return t.buffers.back().get();
}

void WaylandBackend::Present(WindowId id, const Image& backing, Rect) {
  Toplevel* t = Find(id);
  if (!t || !t->surface || !t->configured) return;  // drawn whole once configured
  Buffer* b = FreeBuffer(*t);
  if (!b) {
    // All are still read (a compositor that is slow, or keeps them): drawn whole once one is
    // released, rather than waiting here.
    t->present_due = true;
    return;
  }
  // Each buffer gets the whole picture: it may be older than the last damage. A buffer a pixel
  // larger than the picture (the surface's size times a fractional scale, rounded up) repeats
  // its last column and row there.
  const int w = std::min(b->size.w, backing.width), h = std::min(b->size.h, backing.height);
  if (w <= 0 || h <= 0) return;
  for (int y = 0; y < b->size.h; ++y) {
    uint32_t* row = b->pixels + size_t(y) * size_t(b->size.w);
    std::memcpy(row, backing.Row(std::min(y, h - 1)), size_t(w) * 4);
    std::fill(row + w, row + b->size.w, row[w - 1]);
  }
  b->busy = true;
  if (t->viewport) {
    const Size surface = SurfaceSize(*t);
    wp_viewport_set_destination(t->viewport, surface.w, surface.h);
  } else {
    // A whole scale: the buffer's pixels are the device's, scale by scale to a surface pixel.
    wl_surface_set_buffer_scale(t->surface, int32_t(std::lround(t->scale.factor())));
  }
  wl_surface_attach(t->surface, b->buffer, 0, 0);
  wl_surface_damage_buffer(t->surface, 0, 0, b->size.w, b->size.h);
  wl_surface_commit(t->surface);
  wl_display_flush(display_);
}

void WaylandBackend::OnReleased(Buffer& b) {
  b.busy = false;
  Toplevel& t = *b.toplevel;
  if (!t.present_due) return;
  t.present_due = false;
  sink_->OnExposed(t.id, {0, 0, t.size.w, t.size.h});
}

bool WaylandBackend::Dispatch() { return wl_display_dispatch_pending(display_) >= 0; }

void WaylandBackend::AnswerRequest(uint32_t token, int32_t answer) {
  if (requests_) requests_->Answer(token, answer);
}

void WaylandBackend::ForgetRequest(uint32_t token) {
  if (requests_) requests_->Forget(token);
}

bool WaylandBackend::WaitEvents() {
  while (wl_display_prepare_read(display_) != 0)
    if (!Dispatch()) ConnectionLost();
  // Once a window is on the output (configured and shown), before the program sleeps.
  if (idle_work_ && std::any_of(toplevels_.begin(), toplevels_.end(), [](const auto& entry) {
        return entry.second.shown && entry.second.configured;
      })) {
    wl_display_cancel_read(display_);
    std::exchange(idle_work_, {})();
    return true;  // what it did may have posted messages
  }
  // A full socket is written once the compositor has read; the wait goes on meanwhile.
  std::vector<pollfd> fds{{wl_display_get_fd(display_), POLLIN, 0}};
  if (wl_display_flush(display_) < 0 && errno == EAGAIN) fds[0].events |= POLLOUT;
  if (requests_) requests_->Prepare(&fds);
  int timeout = wait_source_ ? wait_source_->Prepare(&fds) : -1;
  // A held key wakes the wait for its next repeat.
  if (const int repeat = key_repeat_.MillisecondsLeft(KeyRepeat::Clock::now()); repeat >= 0)
    timeout = timeout < 0 ? repeat : std::min(timeout, repeat);
  if (poll(fds.data(), nfds_t(fds.size()), timeout) < 0 && errno != EINTR) {
    wl_display_cancel_read(display_);
    return false;
  }
  if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
    if (wl_display_read_events(display_) < 0) ConnectionLost();
  } else {
    wl_display_cancel_read(display_);
  }
  if (!Dispatch()) ConnectionLost();
  DeliverRepeats();
  if (requests_) requests_->Dispatch(fds);
  if (wait_source_) wait_source_->Dispatch(fds);
  return true;
}

// ---- input ----

uint32_t WaylandBackend::Modifiers() const {
  if (!key_state_) return 0;
  uint32_t m = 0;
  auto active = [&](const char* name) {
    return xkb_state_mod_name_is_active(key_state_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  if (active(XKB_MOD_NAME_CTRL)) m |= kCtrl;
  if (active(XKB_MOD_NAME_SHIFT)) m |= kShift;
  if (active(XKB_MOD_NAME_ALT)) m |= kAlt;
  return m;
}

void WaylandBackend::OnPointerEnter(wl_surface* surface, uint32_t serial, double x, double y) {
  Toplevel* t = BySurface(surface);
  pointer_window_ = t ? t->id : kNoWindow;
  // A frame's own surfaces have the pointer of the frame's drawer.
  if (!t) return;
  pointer_at_ = ToDevice(pointer_window_, x, y);
  // The theme's arrow over every window (the forms use no pointer of their own), at the window's
  // scale rounded up: sharp at a whole scale, shrunk by the compositor at a fraction.
  const int factor = int(std::ceil(t->scale.factor()));
  if (wl_cursor* arrow = ArrowAt(factor)) {
    wl_cursor_image* image = arrow->images[0];
    wl_surface_set_buffer_scale(cursor_surface_, factor);
    wl_surface_attach(cursor_surface_, wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage_buffer(cursor_surface_, 0, 0, int32_t(image->width), int32_t(image->height));
    wl_surface_commit(cursor_surface_);
    wl_pointer_set_cursor(pointer_, serial, cursor_surface_, int32_t(image->hotspot_x) / factor,
                          int32_t(image->hotspot_y) / factor);
  }
  sink_->OnMouseMove(t->id, pointer_at_, Modifiers());
}

wl_cursor* WaylandBackend::ArrowAt(int factor) {
  // The theme is loaded at the size a scale asks for when a window of that scale first needs it.
  constexpr int kCursorSize = 24;
  if (!cursor_theme_ || cursor_factor_ != factor) {
    if (cursor_theme_) wl_cursor_theme_destroy(cursor_theme_);
    cursor_theme_ = wl_cursor_theme_load(nullptr, kCursorSize * factor, shm_);
    cursor_factor_ = factor;
  }
  return cursor_theme_ ? wl_cursor_theme_get_cursor(cursor_theme_, "left_ptr") : nullptr;
}

void WaylandBackend::OnPointerLeave(wl_surface* surface) {
  if (Toplevel* t = BySurface(surface); t && t->id == pointer_window_) pointer_window_ = kNoWindow;
}

void WaylandBackend::OnPointerMotion(double x, double y) {
  pointer_at_ = ToDevice(pointer_window_, x, y);
  if (pointer_window_) sink_->OnMouseMove(pointer_window_, pointer_at_, Modifiers());
}

void WaylandBackend::OnPointerButton(uint32_t serial, uint32_t time, uint32_t button, bool down) {
  constexpr uint32_t kLeft = 0x110, kRight = 0x111,
                     kMiddle = 0x112;  // the kernel's BTN_LEFT, BTN_RIGHT, BTN_MIDDLE
  constexpr uint32_t kDoubleClickMs = 500;
  if (!pointer_window_) return;
  const MouseButton b = button == kLeft     ? MouseButton::kLeft
                        : button == kRight  ? MouseButton::kRight
                        : button == kMiddle ? MouseButton::kMiddle
                                            : MouseButton(0);
  if (int32_t(b) == 0) return;
  input_serial_ = serial;
  bool double_click = false;
  if (down) {
    double_click = last_press_window_ == pointer_window_ && last_press_button_ == button &&
                   time - last_press_time_ < kDoubleClickMs &&
                   std::abs(pointer_at_.x - last_press_at_.x) < 4 &&
                   std::abs(pointer_at_.y - last_press_at_.y) < 4;
    last_press_time_ = double_click ? 0 : time;  // a third press starts a new pair
    last_press_button_ = button;
    last_press_at_ = pointer_at_;
    last_press_window_ = pointer_window_;
  }
  sink_->OnMouseButton(pointer_window_, pointer_at_, b, down, double_click, Modifiers());
}

void WaylandBackend::OnPointerAxis(double value) {
  // Ten surface units a notch on most compositors; a notch is 120 to the program.
  if (pointer_window_ && value != 0)
    sink_->OnMouseWheel(pointer_window_, pointer_at_, value < 0 ? 120 : -120, Modifiers());
}

void WaylandBackend::OnSeatCapabilities(uint32_t capabilities) {
  if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !pointer_) {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &kPointerListener, this);
  }
  if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard_) {
    keyboard_ = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
  }
}

void WaylandBackend::OnKeymap(int fd, uint32_t size) {
  // The compositor's keymap, read from the memory it shares (and checked by xkbcommon).
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  if (!xkb_) {
    munmap(text, size);
    return;
  }
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(
      xkb_, static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size),
      XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (!keymap) return;
  if (key_state_) xkb_state_unref(key_state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  key_state_ = xkb_state_new(keymap_);
}

void WaylandBackend::OnKeyboardEnter(wl_surface* surface, uint32_t serial) {
  Toplevel* t = BySurface(surface);
  if (!t) return;
  input_serial_ = serial;
  keyboard_window_ = t->id;
  sink_->OnActivated(t->id);
}

void WaylandBackend::OnKeyboardLeave(wl_surface* surface) {
  Toplevel* t = BySurface(surface);
  if (!t || t->id != keyboard_window_) return;
  keyboard_window_ = kNoWindow;
  key_repeat_.Stop();
  sink_->OnDeactivated(t->id);
}

void WaylandBackend::OnKey(uint32_t serial, uint32_t key, bool down) {
  if (!keyboard_window_ || !key_state_) return;
  input_serial_ = serial;
  const xkb_keycode_t code = key + 8;  // evdev to XKB
  if (!down) {
    key_repeat_.Release(key);
  } else if (xkb_keymap_key_repeats(keymap_, code)) {
    key_repeat_.Press(key, KeyRepeat::Clock::now());
  } else {
    key_repeat_.Stop();  // a modifier, say: what was held repeats no more
  }
  DeliverKey(key, down);
}

void WaylandBackend::DeliverRepeats() {
  uint32_t key = 0;
  for (int n = key_repeat_.Due(KeyRepeat::Clock::now(), &key); n > 0; --n) {
    if (!keyboard_window_ || !key_state_) return;
    DeliverKey(key, true);
  }
}

void WaylandBackend::DeliverKey(uint32_t key, bool down) {
  const xkb_keycode_t code = key + 8;
  const uint32_t sym = xkb_state_key_get_one_sym(key_state_, code);
  std::string text;
  if (down) {
    char utf8[16] = {};
    const int n = xkb_state_key_get_utf8(key_state_, code, utf8, sizeof utf8);
    const auto first = static_cast<unsigned char>(utf8[0]);
    if (n > 0 && n < int(sizeof utf8) && first >= 0x20 && first != 0x7F) text = utf8;
  }
  sink_->OnKey(keyboard_window_, KeyCodeOfKeysym(sym), down, Modifiers(), text);
}

void WaylandBackend::OnModifiers(uint32_t depressed, uint32_t latched, uint32_t locked,
                                 uint32_t group) {
  if (key_state_) xkb_state_update_mask(key_state_, depressed, latched, locked, 0, 0, group);
}

}  // namespace platform::wayland
