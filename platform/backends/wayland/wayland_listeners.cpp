/*
 * Turns each compositor event into a call on the backend, so the protocol handling stays in the
 * backend's own methods. The data pointer given with each listener decides the route: the backend
 * itself for the registry, seat, output, pointer, keyboard and activation token; a Toplevel for
 * the xdg surface, the toplevel, the wl_surface and the fractional scale; a Buffer for buffers.
 * Pointer positions arrive as fixed-point numbers and reach the backend as doubles. Events the
 * backend has no use for get empty handlers.
 */
#include "platform/backends/wayland/wayland_listeners.h"

#include <unistd.h>

#include "platform/backends/wayland/wayland_backend.h"

namespace platform::wayland {
namespace {

using Toplevel = WaylandBackend::Toplevel;
// Only for listeners whose data pointer is the backend itself, never a Toplevel or a Buffer.
WaylandBackend* Of(void* data) { return static_cast<WaylandBackend*>(data); }
// wl_fixed_t keeps 8 fractional bits: a raw 384 becomes 1.5 surface units.
double Surface(wl_fixed_t v) { return wl_fixed_to_double(v); }

void Global(void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
  Of(data)->OnGlobal(r, name, interface, version);
}
// A global that goes away is not passed on to the backend.
void GlobalRemove(void*, wl_registry*, uint32_t) {}

// xdg_wm_base requires every ping to be answered, or the compositor may take the program for
// unresponsive.
void Ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }

// Acknowledged before the backend reacts, so the commit it makes next applies this configure's
// state.
void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  auto* t = static_cast<Toplevel*>(data);
  t->backend->OnConfigured(*t);
}

// The size the compositor suggests is not taken: the windows have a fixed size.
void ToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void ToplevelClose(void* data, xdg_toplevel*) {
  auto* t = static_cast<Toplevel*>(data);
  t->backend->OnCloseRequest(*t);
}
void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

void SeatCapabilities(void* data, wl_seat*, uint32_t capabilities) {
  Of(data)->OnSeatCapabilities(capabilities);
}
void SeatName(void*, wl_seat*, const char*) {}

void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {}
// An output lists every mode it supports; only the current one with a usable size is passed on. A
// mode with flags 0, or one with a zero width, is dropped.
void OutputMode(void* data, wl_output* o, uint32_t flags, int32_t w, int32_t h, int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) && w > 0 && h > 0) Of(data)->OnOutputMode(o, w, h);
}
void OutputDone(void*, wl_output*) {}
void OutputScale(void* data, wl_output* o, int32_t factor) { Of(data)->OnOutputScale(o, factor); }

void SurfaceEnter(void* data, wl_surface*, wl_output* o) {
  auto* t = static_cast<Toplevel*>(data);
  t->backend->OnSurfaceEnter(*t, o);
}
void SurfaceLeave(void* data, wl_surface*, wl_output* o) {
  auto* t = static_cast<Toplevel*>(data);
  t->backend->OnSurfaceLeave(*t, o);
}

void PointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* s, wl_fixed_t x,
                  wl_fixed_t y) {
  Of(data)->OnPointerEnter(s, serial, Surface(x), Surface(y));
}
void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* s) { Of(data)->OnPointerLeave(s); }
void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  Of(data)->OnPointerMotion(Surface(x), Surface(y));
}
void PointerButton(void* data, wl_pointer*, uint32_t serial, uint32_t time, uint32_t button,
                   uint32_t state) {
  Of(data)->OnPointerButton(serial, time, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
}
// Horizontal scrolling is dropped; the vertical amount reaches the backend in surface units.
void PointerAxis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
  if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) Of(data)->OnPointerAxis(Surface(value));
}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

// The keymap descriptor arrives owned by the program. In any format but XKB v1 it goes nowhere
// else, so it is closed here rather than left open.
void Keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    Of(data)->OnKeymap(fd, size);
  } else {
    close(fd);
  }
}
// The keys already held on entry are ignored.
void KeyboardEnter(void* data, wl_keyboard*, uint32_t serial, wl_surface* s, wl_array*) {
  Of(data)->OnKeyboardEnter(s, serial);
}
void KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface* s) {
  Of(data)->OnKeyboardLeave(s);
}
void Key(void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t key, uint32_t state) {
  Of(data)->OnKey(serial, key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
}
void Modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
               uint32_t locked, uint32_t group) {
  Of(data)->OnModifiers(depressed, latched, locked, group);
}
void RepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
  Of(data)->OnRepeatInfo(rate, delay);
}

// The buffer's data is its Buffer, which reaches the backend through its toplevel.
void Release(void* data, wl_buffer*) {
  auto* b = static_cast<WaylandBackend::Buffer*>(data);
  b->toplevel->backend->OnReleased(*b);
}

// A token gets just this one event; the object is destroyed once the backend has its text.
void TokenDone(void* data, xdg_activation_token_v1* token, const char* text) {
  Of(data)->OnActivationToken(token, text);
  xdg_activation_token_v1_destroy(token);
}

// scale_120 is the preferred scale times 120: 180 means 1.5.
void PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale_120) {
  auto* t = static_cast<Toplevel*>(data);
  t->backend->OnPreferredScale(*t, scale_120);
}

}  // namespace

// Each table lists its handlers in the protocol's event order; libwayland picks the handler by
// that position.
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};
const xdg_wm_base_listener kWmBaseListener = {Ping};
const xdg_surface_listener kXdgSurfaceListener = {SurfaceConfigure};
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                                 ToplevelCapabilities};
const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};
// Events of versions above the one bound never come: no listener for them.
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone,
                                            OutputScale,    nullptr,    nullptr};
const wl_surface_listener kSurfaceListener = {SurfaceEnter, SurfaceLeave};
// The last slot belongs to an event of a version above the one bound.
const wl_pointer_listener kPointerListener = {
    PointerEnter, PointerLeave,      PointerMotion,   PointerButton,       PointerAxis,
    PointerFrame, PointerAxisSource, PointerAxisStop, PointerAxisDiscrete, nullptr};
const wl_keyboard_listener kKeyboardListener = {Keymap, KeyboardEnter, KeyboardLeave,
                                                Key,    Modifiers,     RepeatInfo};
const wl_buffer_listener kBufferListener = {Release};
const xdg_activation_token_v1_listener kActivationTokenListener = {TokenDone};
const wp_fractional_scale_v1_listener kFractionalScaleListener = {PreferredScale};

}  // namespace platform::wayland
