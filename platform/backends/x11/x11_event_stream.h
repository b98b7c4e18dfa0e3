// The events of the connection, read by the program itself through XCB and judged as they are
// read. Xlib reads everything the server has sent whenever it looks, and every round trip makes
// libxcb read all that came before the reply: another client that sends our windows events as
// fast as the server takes them would have the libraries hold its whole backlog. Here libxcb
// never reads more than one buffer (4 KiB) ahead of what the filter has seen, and a reply is
// waited for by reading the events before it through the same filter.
#pragma once

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>

namespace platform::x11 {

// Decides, as each event is read, whether it takes a place in the queue.
class ReadFilter {
 public:
  virtual bool KeepOnRead(const XEvent& e) = 0;

 protected:
  ~ReadFilter() = default;
};

struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

class EventStream {
 public:
  using ErrorSink = void (*)(Display*, const xcb_generic_error_t&);
  using LostSink = void (*)();
  // Takes the event queue from Xlib: from here on only this reads events.
  EventStream(Display* d, ErrorSink on_error, LostSink on_lost);

  xcb_connection_t* xcb() const { return c_; }
  int fd() const;
  void SetFilter(ReadFilter* f) { filter_ = f; }

  // Reads what the server has sent, up to `budget` events and never past a full queue; false
  // when nothing more could be read without waiting.
  bool ReadAvailable(int budget);
  bool Empty() const { return queue_.empty(); }
  // The next kept event, in order.
  bool Next(XEvent* e);
  const XEvent* Peek() const { return queue_.empty() ? nullptr : &queue_.front(); }
  // Takes out the first kept event that matches, if one is queued.
  bool Take(const std::function<bool(const XEvent&)>& match, XEvent* e);
  // Reads until an event that matches comes (the others keep their places), for up to
  // timeout_ms; false when none came.
  bool WaitFor(const std::function<bool(const XEvent&)>& match, XEvent* e, int timeout_ms);

  // Takes through the filter what libxcb has already read. libxcb reads whatever comes while
  // a request waits to be written: whoever writes much calls this between parts.
  bool TakeBuffered();

  // Waits until the connection takes at least a quarter of its send buffer (a local socket
  // says it is writable then) without blocking, reading meanwhile what comes in through the
  // filter: a strip written after it never waits with libxcb reading on its own.
  void WaitWritable();

  // The reply to a request sent through XCB, reading what comes before it through the filter:
  // null when the request failed (a window that is gone, say).
  template <class Reply, class Cookie>
  ReplyPtr<Reply> Await(Cookie cookie) {
    return ReplyPtr<Reply>(static_cast<Reply*>(AwaitReply(cookie.sequence)));
  }

  // Events kept at most; past it only input is kept (up to twice as many), the rest dropped.
  static constexpr size_t kMaxQueued = 4096;

 private:
  void* AwaitReply(unsigned sequence);
  // Takes one event from libxcb (which reads one buffer when it has none): false when there was
  // none.
  bool ReadOne();
  void Judge(xcb_generic_event_t* ev);  // notes its sequence, keeps it or not, frees it
  // The event read as the answer to `request` (its number, as NoteRead widens it).
  void Accept(const xcb_generic_event_t* ev, uint64_t request);
  // Notes a sequence the server has answered; returns the request it names.
  uint64_t NoteRead(unsigned sequence);
  // The 64-bit number of the request a 32-bit sequence of the server's names.
  uint64_t Widened(unsigned sequence);
  // Xlib's XEvent of a wire event that followed `request`: false when an extension keeps the
  // event for itself.
  bool Convert(const xcb_generic_event_t* ev, uint64_t request, XEvent* e);
  // Waits until the connection is readable or timeout_ms passes (-1: no limit).
  void WaitReadable(int timeout_ms);

  Display* dpy_;
  xcb_connection_t* c_;
  ErrorSink on_error_;
  LostSink on_lost_;
  ReadFilter* filter_ = nullptr;
  std::deque<XEvent> queue_;
  uint64_t dropped_ = 0;  // for lack of room
};

}  // namespace platform::x11
