// The listeners the backend gives the compositor's objects: each turns an event into a call on
// the backend (wayland_backend.cpp), which its data pointer is.
#pragma once

#include <wayland-client.h>

#include "fractional-scale-v1-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform::wayland {

extern const wl_registry_listener kRegistryListener;
extern const xdg_wm_base_listener kWmBaseListener;
extern const xdg_surface_listener kXdgSurfaceListener;
extern const xdg_toplevel_listener kToplevelListener;
extern const wl_seat_listener kSeatListener;
extern const wl_output_listener kOutputListener;
extern const wl_surface_listener kSurfaceListener;
extern const wl_pointer_listener kPointerListener;
extern const wl_keyboard_listener kKeyboardListener;
extern const wl_buffer_listener kBufferListener;
extern const xdg_activation_token_v1_listener kActivationTokenListener;
extern const wp_fractional_scale_v1_listener kFractionalScaleListener;

}  // namespace platform::wayland
