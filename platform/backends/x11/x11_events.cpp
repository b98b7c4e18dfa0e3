// Native events to sink calls: one small function per kind of event, chosen by a table.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>

#include "platform/backends/keysyms/keysyms.h"
#include "platform/backends/x11/x11_backend.h"

namespace platform::x11 {
namespace {

constexpr Time kDoubleClickTime = 500;

uint32_t Modifiers(unsigned state) {
  uint32_t m = 0;
  if (state & ControlMask) m |= kCtrl;
  if (state & ShiftMask) m |= kShift;
  if (state & Mod1Mask) m |= kAlt;
  return m;
}

}  // namespace

void X11Backend::HandleEvent(XEvent& e) {
  using Handler = void (X11Backend::*)(XEvent&);
  static const struct {
    int type;
    Handler handler;
  } kTable[] = {
      {KeyPress, &X11Backend::OnKeyEvent},
      {KeyRelease, &X11Backend::OnKeyEvent},
      {ButtonPress, &X11Backend::OnButtonEvent},
      {ButtonRelease, &X11Backend::OnButtonEvent},
      {MotionNotify, &X11Backend::OnMotion},
      {FocusIn, &X11Backend::OnFocus},
      {FocusOut, &X11Backend::OnFocus},
      {ClientMessage, &X11Backend::OnClientMessage},
      {ConfigureNotify, &X11Backend::OnConfigure},
      {MapNotify, &X11Backend::OnMapping},
      {UnmapNotify, &X11Backend::OnMapping},
      {DestroyNotify, &X11Backend::OnDestroy},
      {ReparentNotify, &X11Backend::OnReparent},
      {PropertyNotify, &X11Backend::OnProperty},
  };
  // Only what the read filter kept (x11_read_filter.cpp) gets here.
  TakenFromQueue(e);
  if (!e.xany.send_event) {
    if (e.type == KeyPress || e.type == KeyRelease) user_time_ = e.xkey.time;
    if (e.type == ButtonPress || e.type == ButtonRelease) user_time_ = e.xbutton.time;
  }
  for (const auto& entry : kTable)
    if (entry.type == e.type) return (this->*entry.handler)(e);
}

void X11Backend::OnKeyEvent(XEvent& e) {
  WindowId id = IdOf(e.xkey.window);
  if (!id) return;
  // An auto-repeated key arrives as release + press with the same time: keep only the press.
  if (e.type == KeyRelease) {
    if (events_.Empty()) events_.ReadAvailable(1);
    const XEvent* next = events_.Peek();
    if (next && next->type == KeyPress && next->xkey.time == e.xkey.time &&
        next->xkey.keycode == e.xkey.keycode)
      return;
  }
  char text[8] = {};
  KeySym sym = NoSymbol;
  int n = XLookupString(&e.xkey, text, sizeof text - 1, &sym, nullptr);
  std::string utf8;
  if (n == 1 && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7F) {
    unsigned char c = static_cast<unsigned char>(text[0]);
    if (c < 0x80) {
      utf8 = std::string(1, char(c));
    } else {  // Latin-1 to UTF-8
      utf8 = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    }
  }
  int32_t vk = KeyCodeOfKeysym(uint32_t(sym));
  if (!vk && utf8.empty()) return;
  sink_->OnKey(id, vk, e.type == KeyPress, Modifiers(e.xkey.state), utf8);
}

void X11Backend::OnButtonEvent(XEvent& e) {
  WindowId id = IdOf(e.xbutton.window);
  if (!id) return;
  const XButtonEvent& b = e.xbutton;
  Point p{b.x, b.y};
  if (b.button == Button4 || b.button == Button5) {
    if (e.type == ButtonPress)
      sink_->OnMouseWheel(id, p, b.button == Button4 ? 120 : -120, Modifiers(b.state));
    return;
  }
  MouseButton button = b.button == Button1   ? MouseButton::kLeft
                       : b.button == Button2 ? MouseButton::kMiddle
                       : b.button == Button3 ? MouseButton::kRight
                                             : MouseButton(0);
  if (int32_t(button) == 0) return;
  bool double_click = false;
  if (e.type == ButtonPress) {
    // Within 4 logical pixels of the first press: as far for the hand on a scaled screen.
    const int slop = scale_.ToDevice(4);
    double_click = b.window == last_press_window_ && b.button == last_press_button_ &&
                   b.time - last_press_time_ < kDoubleClickTime &&
                   std::abs(b.x - last_press_pos_.x) < slop &&
                   std::abs(b.y - last_press_pos_.y) < slop;
    // A third press starts a new pair.
    last_press_time_ = double_click ? 0 : b.time;
    last_press_button_ = b.button;
    last_press_pos_ = p;
    last_press_window_ = b.window;
  }
  sink_->OnMouseButton(id, p, button, e.type == ButtonPress, double_click, Modifiers(b.state));
}

void X11Backend::OnMotion(XEvent& e) {
  WindowId id = IdOf(e.xmotion.window);
  if (id) sink_->OnMouseMove(id, {e.xmotion.x, e.xmotion.y}, Modifiers(e.xmotion.state));
}

void X11Backend::OnFocus(XEvent& e) {
  WindowId id = IdOf(e.xfocus.window);
  if (!id) return;
  const XFocusChangeEvent& f = e.xfocus;
  // Only a real change of the focus window counts; the pointer moving between windows in
  // PointerRoot mode, and focus moving inside the window, do not.
  if (f.mode != NotifyNormal && f.mode != NotifyWhileGrabbed) return;
  if (f.detail == NotifyInferior || f.detail == NotifyPointer) return;
  if (e.type == FocusIn) {
    focus_xid_ = f.window;
    sink_->OnActivated(id);
  } else {
    if (focus_xid_ == f.window) focus_xid_ = 0;
    sink_->OnDeactivated(id);
  }
}

void X11Backend::OnClientMessage(XEvent& e) {
  const Atoms& a = conn_->atoms();
  const XClientMessageEvent& c = e.xclient;
  if (c.format != 32) return;
  if (c.message_type == a.wm_protocols) {
    Atom protocol = Atom(c.data.l[0]);
    if (protocol == a.net_wm_ping) {
      // Our own reply comes back to us on the root: never answer that one again (the read filter
      // drops it already).
      if (c.window == conn_->root()) return;
      conn_->SendClientMessage(conn_->root(), SubstructureNotifyMask | SubstructureRedirectMask,
                               conn_->root(), c.message_type,
                               {c.data.l[0], c.data.l[1], c.data.l[2], c.data.l[3], c.data.l[4]});
      return;
    }
    if (protocol == a.wm_delete_window) {
      if (WindowId id = IdOf(c.window)) sink_->OnCloseRequest(id);
    }
    return;
  }
  if (c.message_type == a.request) {
    // data: control identifier, two integers, the reply window, a serial.
    WindowId id = IdOf(c.window);
    auto it = windows_.find(id);
    if (!id || it == windows_.end() || it->second.spec.invisible) return;
    ::Window reply_to = ::Window(c.data.l[3]);
    if (!reply_to) return;
    // At most so many wait for their answer (counted with those still queued, when they were
    // read): a client that floods the program loses the excess, counted, and nobody's accepted
    // request loses its answer.
    if (requests_.size() >= kMaxPendingRequests) {
      DropRequest();
      return;
    }
    uint32_t token = next_token_++;
    requests_[token] = {reply_to, c.data.l[4]};
    if (!sink_->OnRequest(id, int32_t(c.data.l[0]), int32_t(c.data.l[1]), int32_t(c.data.l[2]),
                          token))
      requests_.erase(token);  // no such control: no answer will come
  }
}

void X11Backend::OnConfigure(XEvent& e) {
  WindowId id = IdOf(e.xconfigure.window);
  auto it = windows_.find(id);
  if (!id || it == windows_.end()) return;
  XWindowRecord& w = it->second;
  // While a window manager takes the window in, its frame starts anywhere (openbox's at 0, 0)
  // and the client is told so: those positions are steps on the way, not moves.
  if (has_wm_ && !w.mapped) return;
  const bool fixed = w.spec.style.frame != FrameKind::kSizable;
  if (fixed && (e.xconfigure.width != w.client.w || e.xconfigure.height != w.client.h)) {
    // Resized by a window manager that ignores the size hints (a maximise, say).
    KeepFixedSize(w);
    return;
  }
  int x = e.xconfigure.x, y = e.xconfigure.y;
  // A real ConfigureNotify of a reparented window is relative to the frame: ask the server for
  // the root position instead.
  if (w.managed && !RootPosition(w, &x, &y)) return;
  MovedTo(id, w, x, y);
}

bool X11Backend::RootPosition(const XWindowRecord& w, int* x, int* y) {
  Point p;
  if (!conn_->Translate(w.xid, conn_->root(), {0, 0}, &p)) return false;  // gone
  *x = p.x;
  *y = p.y;
  return true;
}

bool X11Backend::AskStalePositions() {
  // A synthetic ConfigureNotify (a window manager's after a move, or anyone's) marked the window
  // on reading; its position is asked of the server here, once the events read are handled: once
  // however many came, and not at all while a flood of them is still being read.
  bool asked = false;
  for (auto& [id, w] : windows_) {
    if (!w.position_stale) continue;
    w.position_stale = false;
    int x = 0, y = 0;
    if ((has_wm_ && !w.mapped) || !RootPosition(w, &x, &y)) continue;
    MovedTo(id, w, x, y);
    asked = true;
  }
  return asked;
}

void X11Backend::MovedTo(WindowId id, XWindowRecord& w, int x, int y) {
  const bool fixed = w.spec.style.frame != FrameKind::kSizable;
  // From where the client is to where the logical outer rectangle is.
  Point outer;
  if (has_wm_) {
    // Until the frame is known and the window has been seen where the program put it, a
    // position is only a step on its way there.
    if (w.managed && !w.extents_known) return;
    Point at = FramePosition(w);
    if (x == at.x + w.extents.left && y == at.y + w.extents.top) {
      w.placed = true;
      return;
    }
    if (!w.placed && !position_is_client_ && w.auto_placed && x == at.x && y == at.y &&
        (w.extents.left || w.extents.top)) {
      // The client went exactly where the frame was to go: this window manager ignores the
      // gravity and reads a position as the client's. Ask again in its terms.
      position_is_client_ = true;
      PlaceFrame(w);
      return;
    }
    if (w.auto_placed && !w.placed) return;
    if (fixed && IsMaximized(w.xid)) {
      KeepFixedSize(w);
      return;
    }
    w.auto_placed = false;
    // Moved by as much as the client is away from where the frame position puts it.
    outer = {w.outer.x + x - at.x - w.extents.left, w.outer.y + y - at.y - w.extents.top};
  } else {
    outer = {x - (w.client.x - w.outer.x), y - (w.client.y - w.outer.y)};
  }
  if (outer == Point{w.outer.x, w.outer.y}) return;
  int dx = outer.x - w.outer.x, dy = outer.y - w.outer.y;
  w.outer = w.outer.Translated(dx, dy);
  w.client = w.client.Translated(dx, dy);
  sink_->OnMoved(id, outer);
}

void X11Backend::OnMapping(XEvent& e) {
  ::Window xid = e.type == MapNotify ? e.xmap.window : e.xunmap.window;
  WindowId id = IdOf(xid);
  auto it = windows_.find(id);
  if (!id || it == windows_.end()) return;
  XWindowRecord& w = it->second;
  if (e.type == MapNotify) {
    w.mapped = true;
    if (w.managed && !w.extents_known) {
      // The window manager has not said what its frame adds: the server's geometry says it.
      MeasureFrame(w);
      if (w.extents_known && w.auto_placed) PlaceFrame(w);
    }
    if (w.minimized) {
      w.minimized = false;
      sink_->OnMinimized(id, false);
    }
    if (w.focus_on_map) {
      // No window manager gives the focus to a new window: take it, now that it is viewable.
      w.focus_on_map = false;
      XSetInputFocus(dpy_, w.xid, RevertToParent, CurrentTime);
    }
    return;
  }
  w.mapped = false;
  if (w.hiding) {
    w.hiding = false;
    return;
  }
  // Minimised only when the window manager says so (ICCCM: Iconic before the unmap); otherwise
  // it is letting go of the window and puts it back on the root next (see OnReparent).
  if (has_wm_ && !IsIconic(w.xid)) return;
  // Unmapped by the window manager: minimised.
  w.minimized = true;
  sink_->OnMinimized(id, true);
}

bool X11Backend::IsIconic(::Window xid) {
  // ICCCM: a window manager marks a minimised window Iconic before it unmaps it.
  const Atom wm_state = conn_->atoms().wm_state;
  std::vector<long> state = conn_->Read32(xid, wm_state, wm_state, 2);
  return !state.empty() && state[0] == IconicState;
}

void X11Backend::OnExpose(const XEvent& e) {
  WindowId id = IdOf(e.xexpose.window);
  auto it = windows_.find(id);
  if (!id || it == windows_.end()) return;
  // While the first frame is the window's background, the server has already drawn the exposed
  // part with the current pixels.
  if (it->second.first_frame) return;
  it->second.exposed =
      it->second.exposed.Union({e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height});
}

void X11Backend::OnDestroy(XEvent& e) {
  WindowId id = IdOf(e.xdestroywindow.window);
  if (!id) return;  // one of ours that we destroyed ourselves is no longer in the table
  // Destroyed by another program: the window is gone, the program goes on.
  by_xid_.erase(e.xdestroywindow.window);
  windows_.erase(id);
  sink_->OnDestroyedOutside(id);
}

void X11Backend::OnProperty(XEvent& e) {
  const XPropertyEvent& p = e.xproperty;
  if (p.send_event) return;  // only what the server itself reports
  WindowId id = IdOf(p.window);
  auto it = windows_.find(id);
  if (!id || it == windows_.end()) return;
  XWindowRecord& w = it->second;
  const Atoms& a = conn_->atoms();
  if (p.atom == a.net_frame_extents) {
    w.extents_pending = false;
    FrameExtents before = w.extents;
    bool known_before = w.extents_known;
    ReadFrameExtents(w);
    bool changed = !known_before || before.left != w.extents.left ||
                   before.right != w.extents.right || before.top != w.extents.top ||
                   before.bottom != w.extents.bottom;
    // The frame arrived late or changed: the window goes where it would have gone.
    if (changed && w.auto_placed) PlaceFrame(w);
  } else if (p.atom == a.net_wm_state && w.spec.style.frame != FrameKind::kSizable &&
             p.state == PropertyNewValue && IsMaximized(w.xid)) {
    KeepFixedSize(w);
  }
}

void X11Backend::OnReparent(XEvent& e) {
  WindowId id = IdOf(e.xreparent.window);
  auto it = windows_.find(id);
  if (!id || it == windows_.end()) return;
  XWindowRecord& w = it->second;
  bool was_managed = w.managed;
  w.managed = e.xreparent.parent != conn_->root();
  if (was_managed && !w.managed && has_wm_ && !w.hiding && !w.minimized) {
    // Put back on the root while the program still shows it: the window manager let go of it
    // (another client can fool it with a forged notification). Show it again, and the manager
    // takes it back.
    XMapWindow(dpy_, w.xid);
  }
}

}  // namespace platform::x11
