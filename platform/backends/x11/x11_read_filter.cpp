// What Xlib keeps of an event as it reads it off the connection. Xlib reads everything the
// server has sent whenever it looks for events, faster than the program handles them, and queues
// it without bound: another client that sends events to our windows as fast as the server takes
// them would fill memory before the program saw any of them. Events are therefore judged here,
// on reading, by the converter Xlib calls for each one, before they take a place in the queue.
#include <cstdio>

#include "platform/backends/x11/x11_backend.h"
#include "platform/system/system.h"

// Xlib's internal header (it declares XESetWireToEvent) defines min and max as macros: it comes
// after every C++ header, and the macros go.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace platform::x11 {
namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// Xlib's own converters, one per core event type, and the backend they filter for (a process has
// one connection to the display).
WireToEvent xlib_converters[LASTEvent];
X11Backend* filtering_for = nullptr;

Bool ConvertAndFilter(Display* dpy, XEvent* event, xEvent* wire) {
  const int type = wire->u.u.type & 0x7f;
  if (!xlib_converters[type](dpy, event, wire)) return False;
  return filtering_for && filtering_for->KeepOnRead(*event) ? True : False;
}

bool SyntheticIgnored(int type) {
  // Any client can send any event to our windows. What changes the program's picture of the
  // world (windows destroyed, mapped, reparented, focused) and what the user types or clicks is
  // taken only from the server: input comes from real devices or XTEST, as xterm has it by
  // default. A window manager's synthetic ConfigureNotify marks the window (its position is
  // asked of the server again); client messages are the protocols' own channel.
  return type != ClientMessage && type != ConfigureNotify;
}

}  // namespace

void X11Backend::InstallReadFilter() {
  filtering_for = this;
  for (int type = KeyPress; type < LASTEvent; ++type)
    xlib_converters[type] = XESetWireToEvent(dpy_, type, ConvertAndFilter);
}

void X11Backend::RemoveReadFilter() {
  for (int type = KeyPress; type < LASTEvent; ++type)
    XESetWireToEvent(dpy_, type, xlib_converters[type]);
  filtering_for = nullptr;
}

bool X11Backend::KeepOnRead(const XEvent& e) {
  if (!e.xany.send_event) return true;
  const bool kept = KeepSyntheticOnRead(e);
  if (!kept) ++dropped_since_release_;
  return kept;
}

bool X11Backend::KeepSyntheticOnRead(const XEvent& e) {
  if (SyntheticIgnored(e.type)) return false;
  if (e.type == ConfigureNotify) {
    // What a synthetic ConfigureNotify says is not believed: it only marks the window, whose
    // position is asked of the server once the events read are handled (AskStalePositions).
    // It never takes a place in the queue.
    if (XWindowRecord* w = RecordOf(e.xconfigure.window)) {
      w->position_stale = true;
      last_position_news_ = std::chrono::steady_clock::now();
    }
    return false;
  }
  const Atoms& a = conn_->atoms();
  const XClientMessageEvent& c = e.xclient;
  // Label requests wait in the queue and then in the table of pending ones: together at most
  // kMaxPendingRequests; the excess is dropped, counted, before it costs anything.
  if (IsLabelRequest(e)) {
    if (queued_requests_ + requests_.size() >= kMaxPendingRequests) {
      DropRequest();
      return false;
    }
    ++queued_requests_;
    return true;
  }
  if (c.message_type == a.wm_protocols && c.format == 32) {
    // The window manager's protocols have bounds of their own, so that no flood of requests
    // or of anything else can crowd them out: a close waits once per window (a second says
    // nothing more), pings up to kMaxPendingPings (each is answered).
    const Atom protocol = Atom(c.data.l[0]);
    if (protocol == a.wm_delete_window) {
      XWindowRecord* w = RecordOf(c.window);
      if (!w || w->close_asked) return false;
      return w->close_asked = true;
    }
    // Our own answer to a ping comes back to us on the root: nothing to do with it.
    if (protocol == a.net_wm_ping && c.window != conn_->root() &&
        queued_pings_ < kMaxPendingPings) {
      ++queued_pings_;
      return true;
    }
    return false;
  }
  return false;  // a client message of a type nothing here reads
}

void X11Backend::TakenFromQueue(const XEvent& e) {
  if (!e.xany.send_event) return;
  if (IsLabelRequest(e)) {
    --queued_requests_;
  } else if (e.type == ClientMessage &&
             Atom(e.xclient.data.l[0]) == conn_->atoms().wm_delete_window) {
    if (XWindowRecord* w = RecordOf(e.xclient.window)) w->close_asked = false;
  } else if (e.type == ClientMessage) {
    --queued_pings_;  // the only other kind kept
  }
}

XWindowRecord* X11Backend::RecordOf(::Window xid) {
  auto it = windows_.find(IdOf(xid));
  return it == windows_.end() ? nullptr : &it->second;
}

bool X11Backend::IsLabelRequest(const XEvent& e) const {
  return e.type == ClientMessage && e.xclient.message_type == conn_->atoms().request;
}

void X11Backend::DropRequest() {
  // One line, the first time: a client floods the program.
  if (dropped_requests_++ == 0)
    os::Diagnose("label requests come faster than they can be answered; the excess is dropped");
}

}  // namespace platform::x11
