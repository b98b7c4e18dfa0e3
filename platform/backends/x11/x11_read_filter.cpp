// What the program keeps of an event as it reads it off the connection (x11_event_stream.h).
// Another client can make the server send our windows events as fast as it takes requests:
// synthetic ones of any kind, and real ones by changing our windows' properties. Each kind is
// judged here, before it takes a place in the queue: dropped, folded into what is already known,
// or kept within a bound of its own.
#include <cstdio>

#include "platform/backends/x11/x11_backend.h"
#include "platform/system/system.h"

namespace platform::x11 {
namespace {

bool SyntheticIgnored(int type) {
  // Any client can send any event to our windows. What changes the program's picture of the
  // world (windows destroyed, mapped, reparented, focused) and what the user types or clicks is
  // taken only from the server: input comes from real devices or XTEST, as xterm has it by
  // default. A window manager's synthetic ConfigureNotify marks the window (its position is
  // asked of the server again); client messages are the protocols' own channel.
  return type != ClientMessage && type != ConfigureNotify;
}

}  // namespace

bool X11Backend::KeepOnRead(const XEvent& e) {
  const bool kept = e.xany.send_event ? KeepSyntheticOnRead(e) : KeepRealOnRead(e);
  if (!kept) ++dropped_since_release_;
  return kept;
}

bool X11Backend::KeepRealOnRead(const XEvent& e) {
  switch (e.type) {
    case Expose:
      // Exposed parts add up to one rectangle per window, presented once per batch.
      OnExpose(e);
      return false;
    case PropertyNotify: {
      // Only the properties something here reads, and one notice of each per window waiting:
      // the property is read when it is handled, whatever it has become by then.
      if (e.xproperty.window == leader_) return e.xproperty.atom == conn_->atoms().timestamp;
      XWindowRecord* w = RecordOf(e.xproperty.window);
      const int bit = PropertyBit(e.xproperty.atom);
      if (!w || !bit || (w->properties_queued & bit)) return false;
      w->properties_queued |= bit;
      return true;
    }
    case ConfigureNotify: {
      // One waits per window; what more say is asked of the server once they stop.
      XWindowRecord* w = RecordOf(e.xconfigure.window);
      if (!w) return false;
      if (!w->configure_queued) return w->configure_queued = true;
      w->position_stale = true;
      last_position_news_ = std::chrono::steady_clock::now();
      return false;
    }
    default:
      return true;
  }
}

int X11Backend::PropertyBit(Atom atom) const {
  const Atoms& a = conn_->atoms();
  return atom == a.net_frame_extents ? 1 : atom == a.net_wm_state ? 2 : 0;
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
  if (!e.xany.send_event) {
    if (e.type == PropertyNotify) {
      if (XWindowRecord* w = RecordOf(e.xproperty.window))
        w->properties_queued &= ~PropertyBit(e.xproperty.atom);
    } else if (e.type == ConfigureNotify) {
      if (XWindowRecord* w = RecordOf(e.xconfigure.window)) w->configure_queued = false;
    }
    return;
  }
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
