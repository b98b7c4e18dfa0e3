#include "platform/backends/x11/x11_event_stream.h"

#include <X11/Xlib-xcb.h>
#include <poll.h>
#include <xcb/xcbext.h>

#include <cerrno>
#include <chrono>

#include "platform/system/system.h"

// Xlib's internal header gives its converters from the wire to XEvent (extensions' included).
// It defines min and max as macros: it comes after every C++ header, and the macros go.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace platform::x11 {
namespace {

bool IsInput(int type) {
  return type == KeyPress || type == KeyRelease || type == ButtonPress || type == ButtonRelease ||
         type == FocusIn || type == FocusOut;
}

}  // namespace

EventStream::EventStream(Display* d, ErrorSink on_error, LostSink on_lost)
    : dpy_(d), c_(XGetXCBConnection(d)), on_error_(on_error), on_lost_(on_lost) {
  XSetEventQueueOwner(d, XCBOwnsEventQueue);
}

int EventStream::fd() const { return xcb_get_file_descriptor(c_); }

bool EventStream::ReadAvailable(int budget) {
  for (int n = 0; n < budget; ++n) {
    // A full queue is left to wait at the server, which keeps what it has not sent.
    if (queue_.size() >= kMaxQueued || !ReadOne()) return false;
  }
  return true;
}

bool EventStream::Next(XEvent* e) {
  if (queue_.empty()) return false;
  *e = queue_.front();
  queue_.pop_front();
  return true;
}

bool EventStream::Take(const std::function<bool(const XEvent&)>& match, XEvent* e) {
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (!match(*it)) continue;
    *e = *it;
    queue_.erase(it);
    return true;
  }
  return false;
}

bool EventStream::WaitFor(const std::function<bool(const XEvent&)>& match, XEvent* e,
                          int timeout_ms) {
  if (Take(match, e)) return true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const size_t before = queue_.size();
    if (ReadOne()) {
      // Only what was just kept can be new.
      if (queue_.size() > before && match(queue_.back())) {
        *e = queue_.back();
        queue_.pop_back();
        return true;
      }
      continue;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    WaitReadable(int(left.count()));
  }
}

void* EventStream::AwaitReply(unsigned sequence) {
  xcb_flush(c_);
  auto arrived = [&](void** reply) {
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(c_, sequence, reply, &error)) return false;
    TakeBuffered();  // what came before the reply first, in the order it came
    NoteRead(sequence);
    std::free(error);
    return true;
  };
  // Asking for the reply reads a buffer when it has not come: the events that buffer brought
  // are taken before asking again, so that libxcb never holds more than one buffer of them.
  for (;;) {
    TakeBuffered();
    void* reply = nullptr;
    if (arrived(&reply)) return reply;
    if (TakeBuffered()) continue;
    if (xcb_connection_has_error(c_)) on_lost_();
    WaitReadable(-1);
  }
}

uint64_t EventStream::Widened(unsigned sequence) {
  // The sequence comes in 32 bits: the latest request with those bits is meant.
  uint64_t request = X_DPY_GET_REQUEST(dpy_);
  if ((request & 0xffffffff) < sequence) {
    // Requests sent through XCB since Xlib last wrote: Xlib learns their number now, or its
    // converters take the event for one from the future and say a sequence was lost.
    XNextRequest(dpy_);
    request = X_DPY_GET_REQUEST(dpy_);
  }
  uint64_t read = (request & ~uint64_t(0xffffffff)) | sequence;
  if (read > request && read > 0xffffffff) read -= uint64_t(1) << 32;
  return read;
}

uint64_t EventStream::NoteRead(unsigned sequence) {
  // Xlib reckons from this how far behind the server is; left where Xlib's own replies put it,
  // every flush after some 65,000 requests would be a round trip of Xlib's, which reads the
  // whole backlog.
  const uint64_t read = Widened(sequence);
  if (read <= X_DPY_GET_REQUEST(dpy_) && read > X_DPY_GET_LAST_REQUEST_READ(dpy_))
    X_DPY_SET_LAST_REQUEST_READ(dpy_, read);
  return read;
}

bool EventStream::Convert(const xcb_generic_event_t* ev, uint64_t request, XEvent* e) {
  // Xlib's converter takes the event's serial from the last request read and the event's low 16
  // bits. A round trip of Xlib's own (a keyboard map it loads, a property it reads) moves that
  // past the events libxcb queued while it waited: the converter would take such an event for
  // one 65,536 requests on and say on standard error that a sequence was lost. It converts with
  // the event's own number, and what Xlib has read stays as far as it was.
  const uint64_t read = X_DPY_GET_LAST_REQUEST_READ(dpy_);
  X_DPY_SET_LAST_REQUEST_READ(dpy_, request);
  auto* wire = reinterpret_cast<xEvent*>(const_cast<xcb_generic_event_t*>(ev));
  const bool kept = dpy_->event_vec[ev->response_type & 0x7f](dpy_, e, wire);
  X_DPY_SET_LAST_REQUEST_READ(dpy_, read);
  return kept;
}

bool EventStream::TakeBuffered() {
  bool any = false;
  while (xcb_generic_event_t* ev = xcb_poll_for_queued_event(c_)) {
    Judge(ev);
    any = true;
  }
  return any;
}

bool EventStream::ReadOne() {
  xcb_generic_event_t* ev = xcb_poll_for_event(c_);
  if (!ev) {
    if (xcb_connection_has_error(c_)) on_lost_();
    return false;
  }
  Judge(ev);
  return true;
}

void EventStream::Judge(xcb_generic_event_t* ev) {
  Accept(ev, NoteRead(ev->full_sequence));
  std::free(ev);
}

void EventStream::Accept(const xcb_generic_event_t* ev, uint64_t request) {
  const int type = ev->response_type & 0x7f;
  if (type == 0) {
    // An error of a request whose reply nobody waits for: Xlib's requests are sent that way.
    on_error_(dpy_, *reinterpret_cast<const xcb_generic_error_t*>(ev));
    return;
  }
  if (type == GenericEvent) return;  // none is selected
  XEvent e{};
  // Xlib's converter; an extension's (XKB's) may keep the event for itself and say so.
  if (!Convert(ev, request, &e)) return;
  // Judged for room first, so that what the filter counts as kept is kept.
  const size_t limit = IsInput(e.type) ? 2 * kMaxQueued : kMaxQueued;
  if (queue_.size() >= limit) {
    if (dropped_++ == 0)
      os::Diagnose("events come faster than they can be handled; the excess is dropped");
    return;
  }
  if (filter_ && !filter_->KeepOnRead(e)) return;
  // Pointer motion: the latest position is all that matters.
  if (e.type == MotionNotify && !queue_.empty() && queue_.back().type == MotionNotify &&
      queue_.back().xmotion.window == e.xmotion.window) {
    queue_.back() = e;
    return;
  }
  queue_.push_back(e);
}

void EventStream::WaitWritable() {
  for (;;) {
    pollfd p{fd(), POLLIN | POLLOUT, 0};
    if (poll(&p, 1, -1) < 0) {
      if (errno == EINTR) continue;
      on_lost_();
    }
    if (p.revents & (POLLERR | POLLHUP)) on_lost_();
    if (p.revents & POLLOUT) return;
    // Only readable: the server waits for us to read before it reads more of ours.
    ReadOne();
    TakeBuffered();
  }
}

void EventStream::WaitReadable(int timeout_ms) {
  pollfd p{fd(), POLLIN, 0};
  if (poll(&p, 1, timeout_ms) < 0 && errno != EINTR) on_lost_();
}

}  // namespace platform::x11
