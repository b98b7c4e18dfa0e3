// The connection to the X server: the display, the atoms the backend uses, error handling and
// the question whether a window manager is running.
#pragma once

#include <X11/Xlib.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/x11/x11_event_stream.h"
#include "platform/base/geometry.h"

namespace platform::x11 {

struct Atoms {
  Atom wm_protocols, wm_delete_window, wm_state, wm_change_state, wm_transient_for,
      wm_client_machine, utf8_string, net_wm_name, net_wm_icon, net_wm_pid, net_wm_ping,
      net_wm_state, net_wm_state_skip_taskbar, net_wm_state_skip_pager, net_wm_state_above,
      net_wm_state_hidden, net_wm_state_maximized_vert, net_wm_state_maximized_horz,
      net_wm_window_type, net_wm_window_type_normal, net_wm_window_type_dialog, net_active_window,
      net_frame_extents, net_request_frame_extents, net_supporting_wm_check, net_wm_moveresize,
      motif_wm_hints, request, answer, disabled, net_supported, net_wm_state_modal,
      net_wm_user_time, wm_client_leader, timestamp;
};

class Connection {
 public:
  // Nothing when no display can be opened or it cannot show our pixels; *why says which, in
  // words a user can act on.
  static std::unique_ptr<Connection> Open(std::string* why);
  ~Connection();

  Display* display() const { return display_; }
  int screen() const { return screen_; }
  ::Window root() const { return root_; }
  const Atoms& atoms() const { return atoms_; }
  EventStream& events() { return events_; }
  // The values of a format-32 property of this type (at most `limit` of them); empty when the
  // window or the property is not there, or it has another type or format.
  std::vector<long> Read32(::Window w, Atom property, Atom type, long limit);
  // Sends a format-32 client message about `window` to `destination`, through XCB: what goes
  // out often leaves no record behind in Xlib.
  void SendClientMessage(::Window destination, uint32_t event_mask, ::Window window, Atom type,
                         std::initializer_list<long> data);
  // A point of one window in another's coordinates; false when either is gone.
  bool Translate(::Window from, ::Window to, Point p, Point* out);
  // A window manager is running: it answers activation requests.
  bool HasWindowManager();
  // The running window manager lists this in _NET_SUPPORTED (asked when HasWindowManager last
  // found a manager different from the one before).
  bool WindowManagerSupports(Atom feature) const;
  // The primary monitor: RandR 1.5 monitors, else Xinerama's first screen, else the screen.
  // Asked once until ForgetMonitors: building a window asks it twice.
  Rect PrimaryMonitor();
  // What PrimaryMonitor found may have changed: called as the program waits for events and
  // again before it handles those that came, which is where news of a change would come from.
  void ForgetMonitors() { primary_.reset(); }
  // The major opcode of an extension the server has, or 0 (a round trip).
  int ExtensionOpcode(const char* name);

 private:
  explicit Connection(Display* d);
  Rect AskPrimaryMonitor();
  Display* display_;
  int screen_;
  ::Window root_;
  Atoms atoms_;
  EventStream events_;
  ::Window wm_check_ = 0;  // the window manager whose _NET_SUPPORTED is below
  std::vector<Atom> wm_supported_;
  int randr_ = -1;  // RandR's opcode where it has 1.5's monitors; 0: none; -1: not asked yet
  std::optional<Rect> primary_;
};

}  // namespace platform::x11
