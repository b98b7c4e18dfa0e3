// The hints a window manager reads, set before the window is mapped, and the frame geometry
// asked of it. WM_NAME and _NET_WM_NAME both carry the title: older tools and window managers
// read only the first, and it cannot hold every character the second can. Every format-32
// property is written from long[], as Xlib takes 32-bit items in longs on every platform.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/backends/x11/x11_backend.h"
#include "platform/system/system.h"

namespace platform::x11 {
namespace {

// Motif hint bits.
constexpr long kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16,
               kFuncClose = 32;
constexpr long kDecorBorder = 2, kDecorResizeH = 4, kDecorTitle = 8, kDecorMenu = 16,
               kDecorMinimize = 32, kDecorMaximize = 64;

void SetAtoms(Display* d, ::Window w, Atom property, const std::vector<Atom>& atoms) {
  std::vector<long> values(atoms.begin(), atoms.end());
  XChangeProperty(d, w, property, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(values.data()), int(values.size()));
}

void SetCardinals(Display* d, ::Window w, Atom property, Atom type, const std::vector<long>& v) {
  XChangeProperty(d, w, property, type, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(v.data()), int(v.size()));
}

}  // namespace

void X11Backend::SetTitleProperties(::Window xid, const std::string& title) {
  const Atoms& a = conn_->atoms();
  auto data = reinterpret_cast<const unsigned char*>(title.data());
  XChangeProperty(dpy_, xid, XA_WM_NAME, a.utf8_string, 8, PropModeReplace, data,
                  int(title.size()));
  XChangeProperty(dpy_, xid, a.net_wm_name, a.utf8_string, 8, PropModeReplace, data,
                  int(title.size()));
}

void X11Backend::SetIconProperty(::Window xid, const Icons* icons) {
  if (!icons) {
    XDeleteProperty(dpy_, xid, conn_->atoms().net_wm_icon);
    return;
  }
  std::vector<long> v;
  for (const Image* image : {&icons->big, &icons->small}) {
    if (image->Empty()) continue;
    v.push_back(image->width);
    v.push_back(image->height);
    for (uint32_t p : image->pixels) {
      // The property holds straight alpha; the images are premultiplied.
      uint32_t a = p >> 24;
      if (a != 0 && a != 255) {
        uint32_t r = ((p >> 16 & 0xFF) * 255 + a / 2) / a, g = ((p >> 8 & 0xFF) * 255 + a / 2) / a,
                 b = ((p & 0xFF) * 255 + a / 2) / a;
        p = a << 24 | std::min(r, 255u) << 16 | std::min(g, 255u) << 8 | std::min(b, 255u);
      }
      v.push_back(long(p));
    }
  }
  if (v.empty()) return;
  SetCardinals(dpy_, xid, conn_->atoms().net_wm_icon, XA_CARDINAL, v);
}

void X11Backend::SetSizeHints(const XWindowRecord& w) {
  // The position is the program's own (USPosition): window managers without EWMH place such a
  // window where it says instead of asking the user. NorthWest gravity: the position is where
  // the frame's top-left corner goes.
  XSizeHints size{};
  size.flags = USPosition | PPosition | PSize | PWinGravity;
  size.win_gravity = NorthWestGravity;
  Point at = RequestPosition(w);
  size.x = at.x, size.y = at.y;
  size.width = w.client.w, size.height = w.client.h;
  if (w.spec.style.frame != FrameKind::kSizable) {
    size.flags |= PMinSize | PMaxSize;
    size.min_width = size.max_width = w.client.w;
    size.min_height = size.max_height = w.client.h;
  }
  XSetWMNormalHints(dpy_, w.xid, &size);
}

void X11Backend::SetAllHints(XWindowRecord& w) {
  SetTitleProperties(w.xid, w.spec.title);
  // The instance is the program's name; the class, unless the form names one, the same
  // capitalised (as the desktop entry's StartupWMClass says).
  std::string name = os::ProgramName();
  std::string cls = w.spec.class_name;
  if (cls.empty()) {
    cls = name;
    if (!cls.empty() && cls[0] >= 'a' && cls[0] <= 'z') cls[0] = char(cls[0] - 'a' + 'A');
  }
  XClassHint class_hint{name.data(), cls.data()};
  XSetClassHint(dpy_, w.xid, &class_hint);
  SetSizeHints(w);
  SetDecorationHints(w);
  SetTypeAndState(w);
  SetIconProperty(w.xid, w.spec.icons.get());
  SetProgramIdentity(w.xid);
}

void X11Backend::SetDecorationHints(const XWindowRecord& w) {
  // Each caption button is its own Motif decoration bit, so a minimise button can be asked for
  // without the window menu; whether it is drawn so is the window manager's choice (openbox,
  // xfwm4 and kwin draw it; some managers show caption buttons only with the menu).
  const WindowStyle& s = w.spec.style;
  long functions = 0, decorations = 0;
  if (s.frame != FrameKind::kNone) {
    decorations |= kDecorBorder;
    if (s.caption) decorations |= kDecorTitle;
    if (s.caption && s.system_menu) decorations |= kDecorMenu;
    if (s.minimize_box) decorations |= kDecorMinimize, functions |= kFuncMinimize;
    if (s.maximize_box) decorations |= kDecorMaximize, functions |= kFuncMaximize;
    if (s.frame == FrameKind::kSizable) decorations |= kDecorResizeH, functions |= kFuncResize;
  }
  if (s.movable) functions |= kFuncMove;
  if (s.system_menu) functions |= kFuncClose;
  const Atom motif = conn_->atoms().motif_wm_hints;
  SetCardinals(dpy_, w.xid, motif, motif, {3, functions, decorations, 0, 0});
}

void X11Backend::SetTypeAndState(XWindowRecord& w) {
  // A dialog is what window managers keep above its parent; an owned window whose owner is
  // never shown stays a normal window (mutter lists a dialog without a parent it manages in the
  // task bar whatever the window asks).
  const Atoms& a = conn_->atoms();
  const WindowStyle& s = w.spec.style;
  bool owned = w.spec.owner != kNoWindow;
  const XWindowRecord* owner = owned ? Find(w.spec.owner) : nullptr;
  bool dialog = s.modal || (owner && !owner->spec.invisible);
  SetAtoms(dpy_, w.xid, a.net_wm_window_type,
           {dialog ? a.net_wm_window_type_dialog : a.net_wm_window_type_normal});
  std::vector<Atom> state;
  if (owned || !s.taskbar_button) {
    state.push_back(a.net_wm_state_skip_taskbar);
    state.push_back(a.net_wm_state_skip_pager);
  }
  if (s.topmost) state.push_back(a.net_wm_state_above);
  if (s.modal) state.push_back(a.net_wm_state_modal);
  if (!state.empty()) SetAtoms(dpy_, w.xid, a.net_wm_state, state);
  if (owner) {
    w.transient_for = owner->xid;
    XSetTransientForHint(dpy_, w.xid, owner->xid);
  }
}

void X11Backend::SetProgramIdentity(::Window xid) {
  const Atoms& a = conn_->atoms();
  Atom protocols[] = {a.wm_delete_window, a.net_wm_ping};
  XSetWMProtocols(dpy_, xid, protocols, 2);
  // Every window is in the program's group, led by a window that is never shown.
  XWMHints hints{};
  hints.flags = InputHint | StateHint | WindowGroupHint;
  hints.input = True;  // never False: the window manager would then refuse to focus our windows
  hints.initial_state = NormalState;
  hints.window_group = leader_;
  XSetWMHints(dpy_, xid, &hints);
  SetCardinals(dpy_, xid, a.wm_client_leader, XA_WINDOW, {long(leader_)});
  SetCardinals(dpy_, xid, a.net_wm_pid, XA_CARDINAL, {long(getpid())});
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) == 0)
    XChangeProperty(dpy_, xid, a.wm_client_machine, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<unsigned char*>(host), int(strlen(host)));
}

// A modal window is transient for the window it is modal for: the one that has the focus when it
// is shown (the window whose button opened it), else any other window of ours on the screen.
// Every window manager tried (openbox, kwin, mutter, xfwm4, marco, metacity, icewm, fluxbox, i3,
// awesome, twm, weston's) keeps a transient above its parent, and those that know modal dialogs
// hand it the parent's activation; none does either for a parent it does not manage, such as
// the never-shown owner. Set before the first map, when window managers read it.
void X11Backend::SetModalHints(XWindowRecord& w) {
  ::Window parent = 0;
  if (focus_xid_ && focus_xid_ != w.xid && focus_xid_ != leader_ && IdOf(focus_xid_))
    parent = focus_xid_;
  for (const auto& [id, other] : windows_) {
    if (parent) break;
    if (other.xid != w.xid && other.mapped && !other.minimized && !other.spec.invisible)
      parent = other.xid;
  }
  if (!parent) return;  // nothing on the screen to be modal for: keep the owner
  w.transient_for = parent;
  XSetTransientForHint(dpy_, w.xid, parent);
}

void X11Backend::SendToRoot(::Window about, Atom type, std::initializer_list<long> data) {
  // Requests to the window manager go to the root window, about one of our windows.
  conn_->SendClientMessage(conn_->root(), SubstructureRedirectMask | SubstructureNotifyMask, about,
                           type, data);
}

namespace {

// Matches the server's own notice that this property of this window changed.
std::function<bool(const XEvent&)> ServerChanged(::Window w, Atom property) {
  return [w, property](const XEvent& e) {
    return e.type == PropertyNotify && !e.xproperty.send_event && e.xproperty.window == w &&
           e.xproperty.atom == property;
  };
}

int FrameKey(const WindowStyle& s) {
  return int(s.frame) * 4 + (s.caption ? 2 : 0) + (s.tool_window ? 1 : 0);
}

}  // namespace

void X11Backend::AskFrameExtents(XWindowRecord& w) {
  // Only of a window manager that says it answers. The answer reflects the hints present when
  // asked, so this comes after SetAllHints. Nobody waits for it: the window is built and
  // painted while the window manager answers, and placed again if the answer comes late.
  if (!conn_->WindowManagerSupports(conn_->atoms().net_request_frame_extents)) return;
  SendToRoot(w.xid, conn_->atoms().net_request_frame_extents, {});
  XFlush(dpy_);
  w.extents_pending = true;
}

void X11Backend::SettleFrameExtents(XWindowRecord& w) {
  if (w.extents_pending) {
    // An answer that has already arrived is used; none is waited for.
    XEvent ev;
    if (events_.Take(ServerChanged(w.xid, conn_->atoms().net_frame_extents), &ev)) {
      TakenFromQueue(ev);
      w.extents_pending = false;
      ReadFrameExtents(w);
    }
  }
  if (!w.extents_known) {
    if (auto it = extents_seen_.find(FrameKey(w.spec.style)); it != extents_seen_.end())
      w.extents = it->second;
  }
  w.auto_placed = true;
  w.placed = false;
  PlaceFrame(w);
}

void X11Backend::ReadFrameExtents(XWindowRecord& w) {
  std::vector<long> v = conn_->Read32(w.xid, conn_->atoms().net_frame_extents, XA_CARDINAL, 4);
  if (v.size() != 4) return;
  // Any client can write the property: only a plausible frame is believed.
  for (long e : v)
    if (e < 0 || e > 512) return;
  w.extents = {int(v[0]), int(v[1]), int(v[2]), int(v[3])};
  w.extents_known = true;
  extents_seen_[FrameKey(w.spec.style)] = w.extents;
}

void X11Backend::MeasureFrame(XWindowRecord& w) {
  // The window manager's frame is the ancestor that is a child of the root; what it adds around
  // the client is the frame's extents, as the server reports the geometry.
  xcb_connection_t* c = events_.xcb();
  xcb_window_t frame = xcb_window_t(w.xid);
  for (int depth = 0; depth < 8; ++depth) {
    auto tree = events_.Await<xcb_query_tree_reply_t>(xcb_query_tree(c, frame));
    if (!tree) return;
    if (tree->parent == tree->root || !tree->parent) break;
    frame = tree->parent;
  }
  if (frame == w.xid) return;
  auto geometry = events_.Await<xcb_get_geometry_reply_t>(xcb_get_geometry(c, frame));
  Point inside;
  if (!geometry || !conn_->Translate(w.xid, frame, {0, 0}, &inside)) return;
  const int fw = geometry->width, fh = geometry->height, left = inside.x, top = inside.y;
  int right = int(fw) - w.client.w - left, bottom = int(fh) - w.client.h - top;
  if (left < 0 || top < 0 || right < 0 || bottom < 0) return;
  w.extents = {left, right, top, bottom};
  w.extents_known = true;
}

void X11Backend::PlaceFrame(XWindowRecord& w) {
  Point at = RequestPosition(w);
  XMoveWindow(dpy_, w.xid, at.x, at.y);
}

Point X11Backend::RequestPosition(const XWindowRecord& w) const {
  Point at = FramePosition(w);
  if (position_is_client_) at = {at.x + w.extents.left, at.y + w.extents.top};
  return at;
}

Point X11Backend::FramePosition(const XWindowRecord& w) const {
  if (!has_wm_) return {w.client.x, w.client.y};
  // The real frame is centred on the logical outer rectangle.
  int frame_w = w.client.w + w.extents.left + w.extents.right;
  int frame_h = w.client.h + w.extents.top + w.extents.bottom;
  return {w.outer.x + (w.outer.w - frame_w) / 2, w.outer.y + (w.outer.h - frame_h) / 2};
}

bool X11Backend::IsMaximized(::Window xid) {
  const Atoms& a = conn_->atoms();
  for (long atom : conn_->Read32(xid, a.net_wm_state, XA_ATOM, 64))
    if (Atom(atom) == a.net_wm_state_maximized_vert || Atom(atom) == a.net_wm_state_maximized_horz)
      return true;
  return false;
}

void X11Backend::KeepFixedSize(XWindowRecord& w) {
  // Some window managers maximise a window whatever its size hints say: a window whose frame
  // is not sizable undoes it, back to its own size and place.
  const Atoms& a = conn_->atoms();
  SendToRoot(w.xid, a.net_wm_state,
             {0 /* remove */, long(a.net_wm_state_maximized_vert),
              long(a.net_wm_state_maximized_horz), 1 /* from an application */});
  Point at = RequestPosition(w);
  XMoveResizeWindow(dpy_, w.xid, at.x, at.y, unsigned(std::max(w.client.w, 1)),
                    unsigned(std::max(w.client.h, 1)));
}

void X11Backend::SendActivation(::Window xid, Time when) {
  SendToRoot(
      xid, conn_->atoms().net_active_window,
      {1 /* from an application */, long(when), long(focus_xid_ == leader_ ? 0 : focus_xid_)});
}

Time X11Backend::ServerTime() {
  // A zero-length append to a property of the leader: the server answers with a PropertyNotify
  // that carries its current time. A server that does not answer within a second (it cannot
  // be, short of a lost connection) leaves the time of the user's last action.
  const Atom atom = conn_->atoms().timestamp;
  XChangeProperty(dpy_, leader_, atom, atom, 8, PropModeAppend, nullptr, 0);
  XFlush(dpy_);
  XEvent ev;
  if (!events_.WaitFor(ServerChanged(leader_, atom), &ev, 1000)) return user_time_;
  return ev.xproperty.time;
}

}  // namespace platform::x11
