#include "platform/backends/x11/x11_backend.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/backends/x11/scale_factor.h"
#include "platform/backends/x11/x11_optional_libs.h"
#include "platform/system/system.h"

namespace platform::x11 {

namespace {

// A stock pointer's name in cursor themes, and its shape in the core cursor font.
struct XPointer {
  const char* name;
  unsigned shape;
};

XPointer XPointerOf(StockPointer p) {
  switch (p) {
    case StockPointer::kNone:
    case StockPointer::kArrow:
      return {"left_ptr", XC_left_ptr};
    case StockPointer::kCross:
      return {"crosshair", XC_crosshair};
    case StockPointer::kIBeam:
      return {"xterm", XC_xterm};
    case StockPointer::kWait:
      return {"watch", XC_watch};
    case StockPointer::kHelp:
      return {"question_arrow", XC_question_arrow};
    case StockPointer::kArrowWait:
      return {"left_ptr_watch", XC_watch};
    case StockPointer::kNotAllowed:
      return {"not-allowed", XC_X_cursor};
    case StockPointer::kSizeAll:
      return {"fleur", XC_fleur};
    case StockPointer::kSizeNeSw:
      return {"nesw-resize", XC_bottom_left_corner};
    case StockPointer::kSizeNS:
      return {"sb_v_double_arrow", XC_sb_v_double_arrow};
    case StockPointer::kSizeNwSe:
      return {"nwse-resize", XC_bottom_right_corner};
    case StockPointer::kSizeWE:
      return {"sb_h_double_arrow", XC_sb_h_double_arrow};
    case StockPointer::kUpArrow:
      return {"sb_up_arrow", XC_sb_up_arrow};
    case StockPointer::kHand:
      return {"hand2", XC_hand2};
  }
  return {"left_ptr", XC_left_ptr};
}

}  // namespace

std::unique_ptr<X11Backend> X11Backend::Open(std::string* why) {
  auto c = Connection::Open(why);
  if (!c) return nullptr;
  return std::unique_ptr<X11Backend>(new X11Backend(std::move(c)));
}

X11Backend::X11Backend(std::unique_ptr<Connection> c)
    : conn_(std::move(c)), dpy_(conn_->display()), events_(conn_->events()), shared_(events_) {
  has_wm_ = conn_->HasWindowManager();
  // Xlib read the root window's resources when it connected: the factor is the start-up one.
  const char* resources = XResourceManagerString(dpy_);
  scale_ = ChooseScale(std::getenv("GDK_SCALE"), resources ? resources : "");
  events_.SetFilter(this);
  // The keyboard map is read now, not at the first key: a round trip then could come in the
  // middle of a flood.
  XKeysymToKeycode(dpy_, XK_a);
  XSetWindowAttributes attrs{};
  attrs.event_mask = PropertyChangeMask;
  leader_ = XCreateWindow(dpy_, conn_->root(), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                          CWEventMask, &attrs);
  long self = long(leader_);
  XChangeProperty(dpy_, leader_, conn_->atoms().wm_client_leader, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&self), 1);
}

X11Backend::~X11Backend() {
  for (auto& [id, w] : windows_) XDestroyWindow(dpy_, w.xid);
  XDestroyWindow(dpy_, leader_);
  for (auto& [n, c] : stock_cursors_) XFreeCursor(dpy_, c);
  if (frame_gc_) xcb_free_gc(events_.xcb(), frame_gc_);
  XFlush(dpy_);
  events_.SetFilter(nullptr);
}

XWindowRecord* X11Backend::Find(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

WindowId X11Backend::IdOf(::Window xid) const {
  auto it = by_xid_.find(xid);
  return it == by_xid_.end() ? kNoWindow : it->second;
}

Rect X11Backend::PrimaryMonitor() { return conn_->PrimaryMonitor(); }

int X11Backend::ScreenDepth() { return DefaultDepth(dpy_, conn_->screen()); }

bool X11Backend::CreateSurface(WindowId id, const SurfaceSpec& spec) {
  XWindowRecord w;
  w.spec = spec;
  w.outer = spec.outer;
  w.client = spec.client;
  XSetWindowAttributes attrs{};
  if (spec.invisible) {
    // Only an owner for other windows: never mapped, takes no input.
    attrs.override_redirect = True;
    w.xid = XCreateWindow(dpy_, conn_->root(), -100, -100, 1, 1, 0, 0, InputOnly, CopyFromParent,
                          CWOverrideRedirect, &attrs);
  } else {
    has_wm_ = conn_->HasWindowManager();
    attrs.background_pixmap = None;  // our own pixels cover the window: nothing to clear first
    attrs.bit_gravity = NorthWestGravity;
    attrs.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                       PointerMotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask |
                       PropertyChangeMask;
    w.xid = XCreateWindow(dpy_, conn_->root(), spec.client.x, spec.client.y,
                          unsigned(std::max(spec.client.w, 1)),
                          unsigned(std::max(spec.client.h, 1)), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWBackPixmap | CWBitGravity | CWEventMask, &attrs);
  }
  if (!w.xid) return false;
  if (!spec.invisible) {
    SetAllHints(w);
    if (has_wm_) AskFrameExtents(w);
  }
  by_xid_[w.xid] = id;
  windows_.emplace(id, std::move(w));
  return true;
}

void X11Backend::DestroySurface(WindowId id) {
  XWindowRecord* w = Find(id);
  if (!w) return;
  by_xid_.erase(w->xid);
  // The focus was ours and goes with the window: the program may still pass it on (to the
  // window a modal one disabled) until the server says where it went.
  if (focus_xid_ == w->xid) focus_xid_ = leader_;
  XDestroyWindow(dpy_, w->xid);
  if (w->cursor) XFreeCursor(dpy_, w->cursor);
  if (w->first_frame) XFreePixmap(dpy_, w->first_frame);
  shared_.Forget(id);
  windows_.erase(id);
  XFlush(dpy_);
}

void X11Backend::Show(WindowId id, ShowMode mode) {
  XWindowRecord* w = Find(id);
  if (!w || w->spec.invisible) return;
  SettleFrameExtents(*w);
  switch (mode) {
    case ShowMode::kHide:
      if (w->mapped || !w->minimized) {
        w->hiding = true;
        XWithdrawWindow(dpy_, w->xid, conn_->screen());
      }
      break;
    case ShowMode::kMinimized:
      if (w->mapped) {
        XIconifyWindow(dpy_, w->xid, conn_->screen());
      } else {
        XWMHints hints{};
        hints.flags = InputHint | StateHint;
        hints.input = True;
        hints.initial_state = IconicState;
        XSetWMHints(dpy_, w->xid, &hints);
        XMapWindow(dpy_, w->xid);
      }
      break;
    default:
      if (w->minimized || !w->mapped) {
        w->focus_on_map = !has_wm_;
        if (!w->mapped && !w->minimized) {
          if (w->spec.style.modal) SetModalHints(*w);
          // Window managers that prevent focus stealing give a new window the focus only when
          // it comes from the user's last action.
          if (user_time_) {
            long t = long(user_time_);
            XChangeProperty(dpy_, w->xid, conn_->atoms().net_wm_user_time, XA_CARDINAL, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*>(&t), 1);
          }
        }
        XMapRaised(dpy_, w->xid);
      }
      if (w->managed) SendActivation(w->xid, ServerTime());
      break;
  }
  XFlush(dpy_);
}

void X11Backend::Move(WindowId id, Rect outer, Rect client) {
  XWindowRecord* w = Find(id);
  if (!w || w->spec.invisible) return;
  bool resized = client.w != w->client.w || client.h != w->client.h;
  w->outer = outer;
  w->client = client;
  SettleFrameExtents(*w);
  Point at = RequestPosition(*w);
  if (resized) {
    SetSizeHints(*w);
    XMoveResizeWindow(dpy_, w->xid, at.x, at.y, unsigned(std::max(client.w, 1)),
                      unsigned(std::max(client.h, 1)));
  } else {
    XMoveWindow(dpy_, w->xid, at.x, at.y);
  }
  XFlush(dpy_);
}

void X11Backend::Activate(WindowId id) {
  XWindowRecord* w = Find(id);
  if (!w || w->spec.invisible) return;
  if (has_wm_) {
    // Only a managed window can be activated through the window manager; a window that is
    // still being mapped gets the focus from the window manager's own rule for new windows.
    // The focus is then where the manager puts it: a manager that shows another window in front
    // (sway's, for the main window) would leave it on a hidden one if the program set it too.
    // Only where the manager does not say it takes activation requests, and one of our windows
    // holds the focus, is passing it on inside the program ours to do (ICCCM's locally active
    // input model), as GTK does.
    const bool pass_focus = focus_xid_ && focus_xid_ != w->xid && w->mapped && !w->minimized &&
                            !conn_->WindowManagerSupports(conn_->atoms().net_active_window);
    if (w->managed || pass_focus) {
      Time now = ServerTime();
      if (w->managed) SendActivation(w->xid, now);
      if (pass_focus) XSetInputFocus(dpy_, w->xid, RevertToParent, now);
    }
    if (focus_xid_ == leader_) focus_xid_ = 0;
  } else if (w->mapped) {
    XRaiseWindow(dpy_, w->xid);
    XSetInputFocus(dpy_, w->xid, RevertToParent, CurrentTime);
  } else {
    w->focus_on_map = true;
  }
  XFlush(dpy_);
}

void X11Backend::SetEnabled(WindowId id, bool enabled) {
  // There is no standard property for a disabled window; a private one lets tools and tests see
  // the state. Input is refused in the core, not here.
  XWindowRecord* w = Find(id);
  if (!w || w->spec.invisible) return;
  long value = enabled ? 0 : 1;
  XChangeProperty(dpy_, w->xid, conn_->atoms().disabled, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&value), 1);
  XFlush(dpy_);
}

void X11Backend::SetCursor(WindowId id, const CursorSpec& spec) {
  XWindowRecord* w = Find(id);
  if (!w || w->spec.invisible) return;
  ::Cursor cursor = None;
  const XcursorFunctions* xcursor = Xcursor();
  if (spec.image && !spec.image->Empty()) {
    // Without Xcursor a picture pointer cannot be made: the class's arrow stays.
    XcursorImage* xi =
        xcursor ? xcursor->ImageCreate(spec.image->width, spec.image->height) : nullptr;
    if (xi) {
      xi->xhot = unsigned(std::clamp(spec.hot_spot.x, 0, spec.image->width - 1));
      xi->yhot = unsigned(std::clamp(spec.hot_spot.y, 0, spec.image->height - 1));
      std::copy(spec.image->pixels.begin(), spec.image->pixels.end(), xi->pixels);
      cursor = xcursor->ImageLoadCursor(dpy_, xi);
      xcursor->ImageDestroy(xi);
    }
    if (w->cursor) XFreeCursor(dpy_, w->cursor);
    w->cursor = cursor;
  } else if (spec.stock != StockPointer::kNone) {
    auto it = stock_cursors_.find(spec.stock);
    if (it == stock_cursors_.end()) {
      // The theme's name first, the core cursor font's shape when the theme has none.
      const XPointer x = XPointerOf(spec.stock);
      ::Cursor c = xcursor ? xcursor->LibraryLoadCursor(dpy_, x.name) : None;
      if (!c) c = XCreateFontCursor(dpy_, x.shape);
      it = stock_cursors_.emplace(spec.stock, c).first;
    }
    cursor = it->second;
  }
  XDefineCursor(dpy_, w->xid, cursor);
  XFlush(dpy_);
}

void X11Backend::SetShape(WindowId id, const std::vector<Rect>& spans) {
  XWindowRecord* w = Find(id);
  if (!w || w->spec.invisible) return;
  if (spans.empty()) {
    XShapeCombineMask(dpy_, w->xid, ShapeBounding, 0, 0, None, ShapeSet);
  } else {
    std::vector<XRectangle> rects;
    for (const Rect& r : spans)
      rects.push_back({short(r.x), short(r.y), (unsigned short)(r.w), (unsigned short)(r.h)});
    XShapeCombineRectangles(dpy_, w->xid, ShapeBounding, 0, 0, rects.data(), int(rects.size()),
                            ShapeSet, Unsorted);
  }
  XFlush(dpy_);
}

void X11Backend::BeginMoveDrag(WindowId id, Point p) {
  XWindowRecord* w = Find(id);
  if (!w || !has_wm_) return;
  // The window manager moves the window as if its caption had been pressed.
  Point root;
  if (!conn_->Translate(w->xid, conn_->root(), p, &root)) return;
  XUngrabPointer(dpy_, CurrentTime);
  SendToRoot(w->xid, conn_->atoms().net_wm_moveresize, {root.x, root.y, 8 /* move */, Button1, 1});
  XFlush(dpy_);
}

void X11Backend::AnswerRequest(uint32_t token, int32_t answer) {
  auto it = requests_.find(token);
  if (it == requests_.end()) return;
  PendingRequest r = it->second;
  requests_.erase(it);
  // Not flushed here: answers go out with the next flush, before the program waits again, so a
  // flood of requests costs no system call per answer.
  conn_->SendClientMessage(r.reply_to, NoEventMask, r.reply_to, conn_->atoms().answer,
                           {r.serial, answer});
}

bool X11Backend::DisplayNamesAccessibilityBus() {
  // at-spi-bus-launcher names its bus on the root window, as toolkits look for it.
  xcb_connection_t* c = events_.xcb();
  static constexpr char kName[] = "AT_SPI_BUS";
  auto atom = events_.Await<xcb_intern_atom_reply_t>(
      xcb_intern_atom(c, 1 /* only if it exists */, sizeof kName - 1, kName));
  if (!atom || atom->atom == XCB_ATOM_NONE) return false;
  auto value = events_.Await<xcb_get_property_reply_t>(xcb_get_property(
      c, 0, xcb_window_t(conn_->root()), atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024));
  return value && xcb_get_property_value_length(value.get()) > 0;
}

bool X11Backend::WaitEvents() {
  conn_->ForgetMonitors();
  XFlush(dpy_);
  xcb_flush(events_.xcb());
  if (dropped_since_release_ >= kDroppedBeforeRelease) {
    // A flood was read and dropped: the memory it passed through goes back to the system.
    dropped_since_release_ = 0;
    os::ReleaseFreeMemory();
  }
  // Blocks in poll() with no timeout: an idle program makes no system calls at all.
  while (events_.Empty()) {
    // What has arrived is read first, a bounded amount: under a flood the program still
    // dispatches between batches, the user's click among them.
    if (events_.ReadAvailable(kMaxReadPerWait) || !events_.Empty()) break;
    // A window marked by ConfigureNotify beyond the one that waits has its position asked once
    // they have stopped coming for a moment: a window manager's one after a move costs a round
    // trip a moment later; a flood of them costs none while it lasts.
    int ask_in = -1;
    if (std::any_of(windows_.begin(), windows_.end(),
                    [](const auto& entry) { return entry.second.position_stale; })) {
      const auto quiet = std::chrono::steady_clock::now() - last_position_news_;
      if (quiet >= kPositionQuiet) {
        if (AskStalePositions()) return true;  // what it found out is the core's to handle
      } else {
        ask_in = int(std::chrono::ceil<std::chrono::milliseconds>(kPositionQuiet - quiet).count());
      }
    }
    if (PresentExposed()) return true;
    // Once a window is on the screen and nothing has come for a moment: the window manager,
    // whose frame and decoration follow the map, has done its part, and the work takes none of
    // its time.
    int idle_in = -1;
    if (idle_work_ && std::any_of(windows_.begin(), windows_.end(),
                                  [](const auto& entry) { return entry.second.mapped; })) {
      const auto quiet = std::chrono::steady_clock::now() - last_news_;
      if (quiet >= kIdleQuiet) {
        std::exchange(idle_work_, {})();
        return true;  // what it did may have posted messages
      }
      idle_in = int(std::chrono::ceil<std::chrono::milliseconds>(kIdleQuiet - quiet).count());
    }
    std::vector<pollfd> fds{{events_.fd(), POLLIN, 0}};
    int timeout = wait_source_ ? wait_source_->Prepare(&fds) : -1;
    if (ask_in >= 0 && (timeout < 0 || ask_in < timeout)) timeout = ask_in;
    if (idle_in >= 0 && (timeout < 0 || idle_in < timeout)) timeout = idle_in;
    if (poll(fds.data(), nfds_t(fds.size()), timeout) < 0 && errno != EINTR) return false;
    if (wait_source_) {
      wait_source_->Dispatch(fds);
      events_.ReadAvailable(kMaxReadPerWait);
      if (events_.Empty()) return true;  // what it dispatched may have posted messages
    }
  }
  last_news_ = std::chrono::steady_clock::now();
  // What these events lead to sees the monitors as they are now.
  conn_->ForgetMonitors();
  XEvent e;
  for (int n = 0; n < kMaxEventsPerBatch && events_.Next(&e); ++n) HandleEvent(e);
  PresentExposed();
  return true;
}

bool X11Backend::PresentExposed() {
  // Exposures are presented once per batch.
  bool any = false;
  for (auto& [id, w] : windows_) {
    if (w.exposed.Empty()) continue;
    Rect r = w.exposed;
    w.exposed = {};
    sink_->OnExposed(id, r);
    any = true;
  }
  return any;
}

}  // namespace platform::x11
