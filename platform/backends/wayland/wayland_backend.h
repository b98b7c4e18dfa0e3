// The backend for a Wayland session: the program as a Wayland client. xdg-shell toplevels of a
// fixed size (minimum = maximum) with the title and the desktop entry's app id, the gift-sources
// window's parent set to its owner; frames drawn by the compositor where it offers
// xdg-decoration; pixels through shared memory; the pointer and the keyboard (xkbcommon) of the
// first seat; xdg-activation for handing the activation on. Wayland lets a client neither place
// its windows nor shape them (Capabilities), and passes no messages between clients: label
// requests come over the session bus instead (BusRequests).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/requests/bus_requests.h"
#include "platform/backends/wayland/key_repeat.h"
#include "platform/core/backend.h"
#include "platform/core/polling_backend.h"

struct wl_buffer;
struct wl_compositor;
struct wl_display;
struct wl_keyboard;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct wl_cursor;
struct wl_cursor_theme;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;
struct xdg_activation_v1;
struct xdg_activation_token_v1;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_viewporter;
struct wp_viewport;
struct zxdg_decoration_manager_v1;
struct zxdg_toplevel_decoration_v1;
struct libdecor;
struct libdecor_frame;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace platform::wayland {

// The desktop entry's id: the compositor finds the program's name and icon through it.
inline constexpr char kAppId[] = "cn.lanshaji.Gifts";

class WaylandBackend final : public Backend, public PollingBackend {
 public:
  // Nothing, and why, when there is no Wayland session or its compositor lacks xdg-shell.
  static std::unique_ptr<WaylandBackend> Open(std::string* why);
  ~WaylandBackend() override;

  void Attach(BackendSink* sink) override { sink_ = sink; }
  Capabilities Supports() const override {
    return {.positions = false, .shaping = false, .requests = requests_ != nullptr};
  }
  Rect PrimaryMonitor() override { return {0, 0, output_size_.w, output_size_.h}; }
  // Where the compositor sends fractional scales, each window starts at 1 and follows the scale
  // it prefers for that window; elsewhere the first output's (whole) scale, which a window then
  // follows as it enters outputs.
  Scale ScreenScale() override;
  int ScreenDepth() override { return 24; }
  bool CreateSurface(WindowId id, const SurfaceSpec& spec) override;
  void DestroySurface(WindowId id) override;
  void Show(WindowId id, ShowMode mode) override;
  void Move(WindowId id, Rect outer, Rect client) override;
  void Activate(WindowId id) override;
  void SetEnabled(WindowId, bool) override {}  // the core keeps input from a disabled window
  void SetCursor(WindowId, const CursorSpec&) override {}
  void SetShape(WindowId, const std::vector<Rect>&) override {}
  void BeginMoveDrag(WindowId id, Point client_point) override;
  void Present(WindowId id, const Image& backing, Rect damage) override;
  void AnswerRequest(uint32_t token, int32_t answer) override;
  void ForgetRequest(uint32_t token) override;
  bool WaitEvents() override;

  // PollingBackend
  void SetWaitSource(os::PollSource* source) override { wait_source_ = source; }
  void OfferIdleWork(std::function<void()> work) override { idle_work_ = std::move(work); }
  bool DisplayNamesAccessibilityBus() override { return false; }

  // What the listeners (wayland_listeners.cpp) reach.
  struct Toplevel;
  struct Buffer {
    Toplevel* toplevel = nullptr;  // whose it is
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    size_t bytes = 0;
    Size size;
    bool busy = false;
  };
  struct Toplevel {
    WaylandBackend* backend = nullptr;  // for the listeners, whose data this is
    WindowId id = kNoWindow;
    WindowId owner = kNoWindow;
    std::string title;
    Size size;  // the client area's, in device pixels (the buffer's)
    // The window's: ScreenScale at first, as the core makes every window, then what the
    // compositor prefers for it, or the largest scale of the outputs it is on
    // (BackendSink::OnScaleChanged).
    Scale scale;
    std::vector<wl_output*> outputs;  // that the surface is on, for a whole buffer scale
    wl_surface* surface = nullptr;
    xdg_surface* xdg = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    libdecor_frame* frame = nullptr;  // a frame of our own, which holds the xdg-shell roles
    wp_fractional_scale_v1* fractional = nullptr;
    wp_viewport* viewport = nullptr;
    bool shown = false;        // mapped, or asked to be
    bool configured = false;   // the compositor's first configure acknowledged
    bool present_due = false;  // a present found every buffer still read
    std::vector<std::unique_ptr<Buffer>> buffers;
  };
  void OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  void OnConfigured(Toplevel& t);
  void OnCloseRequest(Toplevel& t) { sink_->OnCloseRequest(t.id); }
  void OnOutputMode(wl_output* output, int w, int h);
  void OnOutputScale(wl_output* output, int32_t factor);
  void OnSurfaceEnter(Toplevel& t, wl_output* output);
  void OnSurfaceLeave(Toplevel& t, wl_output* output);
  void OnSeatCapabilities(uint32_t capabilities);
  void OnPointerEnter(wl_surface* surface, uint32_t serial, double x, double y);
  void OnPointerLeave(wl_surface* surface);
  void OnPointerMotion(double x, double y);
  void OnPointerButton(uint32_t serial, uint32_t time, uint32_t button, bool down);
  void OnPointerAxis(double value);
  void OnKeymap(int fd, uint32_t size);
  void OnKeyboardEnter(wl_surface* surface, uint32_t serial);
  void OnKeyboardLeave(wl_surface* surface);
  void OnKey(uint32_t serial, uint32_t key, bool down);
  void OnRepeatInfo(int32_t rate, int32_t delay) { key_repeat_.SetRate(rate, delay); }
  void OnModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
  void OnActivationToken(xdg_activation_token_v1* token, const char* text);
  void OnReleased(Buffer& b);
  void OnPreferredScale(Toplevel& t, uint32_t scale_120);
  struct Output {
    wl_output* output = nullptr;
    int32_t factor = 1;  // its whole scale (wl_output.scale)
  };
  Toplevel* BySurface(wl_surface* surface);
  // The window's size in surface (logical) pixels, which the compositor measures in.
  static Size SurfaceSize(const Toplevel& t);
  xdg_wm_base* wm_base() const { return wm_base_; }

 private:
  explicit WaylandBackend(wl_display* display) : display_(display) {}
  bool Bind(std::string* why);
  Toplevel* Find(WindowId id);
  static Size BufferSize(const Toplevel& t);
  // A point the compositor gives in surface pixels, in the window's device pixels.
  Point ToDevice(WindowId id, double x, double y);
  void MapToplevel(Toplevel& t);
  // The roles made through xdg-shell, the compositor drawing the frame where it offers to.
  void MapBare(Toplevel& t);
  // Frames of our own (wayland_frames.cpp), where the compositor draws none: whether this
  // compositor needs them and they can be had, then the same steps as for a bare toplevel.
  bool DrawsFrames();
  void MapFramed(Toplevel& t);
  void SetFramedSize(Toplevel& t);
  void UnmapFramed(Toplevel& t);
  void MinimizeFramed(Toplevel& t);
  void MoveFramed(Toplevel& t, uint32_t serial);
  void EndFrames();
  void Unmap(Toplevel& t);
  Buffer* FreeBuffer(Toplevel& t);
  // Whether scales come per window as fractions (shown through a viewport); else whole ones.
  bool FractionalScales() const { return fractional_scales_ && viewporter_; }
  // The window drawn at `scale` from now on: the core draws it again at that scale.
  void Rescale(Toplevel& t, Scale scale);
  // The largest whole scale of the outputs the window is on (1 on none).
  int32_t WholeScaleOf(const Toplevel& t) const;
  uint32_t Modifiers() const;
  // A key (evdev code) to the window with the keyboard, as it went down or up or repeated.
  void DeliverKey(uint32_t key, bool down);
  void DeliverRepeats();
  // The theme's arrow for a window of a whole scale `factor`.
  wl_cursor* ArrowAt(int factor);
  // The events that have arrived dispatched; false when the connection is gone.
  bool Dispatch();

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  xdg_wm_base* wm_base_ = nullptr;
  wl_seat* seat_ = nullptr;
  std::vector<Output> outputs_;  // the first is the primary one
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  zxdg_decoration_manager_v1* decorations_ = nullptr;
  wp_fractional_scale_manager_v1* fractional_scales_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  xdg_activation_v1* activation_ = nullptr;
  libdecor* frames_ = nullptr;
  wl_cursor_theme* cursor_theme_ = nullptr;
  int cursor_factor_ = 0;  // the scale the theme was loaded for
  wl_surface* cursor_surface_ = nullptr;
  xkb_context* xkb_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* key_state_ = nullptr;
  KeyRepeat key_repeat_;  // the compositor's rate; X11's default until it says
  Size output_size_{1280, 1024};
  BackendSink* sink_ = nullptr;
  os::PollSource* wait_source_ = nullptr;
  // Offered work, run once a window is on the output and nothing waits (OfferIdleWork).
  std::function<void()> idle_work_;
  std::unique_ptr<BusRequests> requests_;  // nothing without a session bus
  std::map<WindowId, Toplevel> toplevels_;
  WindowId pointer_window_ = kNoWindow, keyboard_window_ = kNoWindow;
  Point pointer_at_;
  // The last press: for double clicks, and the serial a move or an activation cites.
  uint32_t last_press_time_ = 0, last_press_button_ = 0, input_serial_ = 0;
  Point last_press_at_;
  WindowId last_press_window_ = kNoWindow;
  // The tokens asked for and not yet given, each with the window it is to activate: a click on
  // the disabled window asks again after its keyboard's arrival did, and each answer counts.
  std::map<xdg_activation_token_v1*, WindowId> activating_;
};

}  // namespace platform::wayland
