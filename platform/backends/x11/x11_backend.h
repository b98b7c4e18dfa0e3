// The backend for real use: one X window per top-level window, covering its client area; the
// window manager draws the frame and caption around it.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/backends/x11/x11_connection.h"
#include "platform/backends/x11/x11_shared_pixels.h"
#include "platform/core/backend.h"
#include "platform/core/polling_backend.h"
#include "platform/system/poll_source.h"

namespace platform::x11 {

struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

struct XWindowRecord {
  ::Window xid = 0;
  SurfaceSpec spec;
  Rect outer;   // logical
  Rect client;  // logical client rectangle on the screen
  FrameExtents extents;
  bool extents_pending = false;  // asked of the window manager, not yet answered
  bool extents_known = false;    // reported by the window manager or measured on the screen
  // The frame still goes where the program put it: corrected when the real extents arrive,
  // until it has been seen there (placed) and then moved by someone else.
  bool auto_placed = true;
  bool placed = false;
  bool mapped = false;
  bool minimized = false;
  bool hiding = false;         // we asked for the unmap
  bool focus_on_map = false;   // no window manager: give ourselves the focus once mapped
  bool managed = false;        // a window manager has reparented it
  ::Window transient_for = 0;  // what the window manager keeps it above
  ::Cursor cursor = 0;
  Pixmap first_frame = 0;  // the pixels shown the moment the window maps
  Rect exposed;
  // A synthetic event for the window read and not yet acted on (x11_read_filter.cpp): more of
  // the same cost nothing until it is.
  bool position_stale = false;  // a ConfigureNotify: the server is to be asked where it is
  bool close_asked = false;     // WM_DELETE_WINDOW
  // Real events of the window waiting in the queue: one of each at a time.
  bool configure_queued = false;
  int properties_queued = 0;  // PropertyBit()s
};

class X11Backend : public Backend, public PollingBackend, private ReadFilter {
 public:
  // Nothing when there is no display.
  static std::unique_ptr<X11Backend> Open(std::string* why);
  ~X11Backend() override;

  void Attach(BackendSink* sink) override { sink_ = sink; }
  Rect PrimaryMonitor() override;
  int ScreenDepth() override;
  Scale ScreenScale() override { return scale_; }
  bool CreateSurface(WindowId id, const SurfaceSpec& spec) override;
  void DestroySurface(WindowId id) override;
  void Show(WindowId id, ShowMode mode) override;
  void Move(WindowId id, Rect outer, Rect client) override;
  void Activate(WindowId id) override;
  void SetEnabled(WindowId id, bool enabled) override;
  void SetCursor(WindowId id, const CursorSpec& cursor) override;
  void SetShape(WindowId id, const std::vector<Rect>& spans) override;
  void BeginMoveDrag(WindowId id, Point client_point) override;
  void BackingMade(WindowId id, const Image& backing) override { shared_.Offer(id, backing); }
  void Present(WindowId id, const Image& backing, Rect damage) override;
  void AnswerRequest(uint32_t token, int32_t answer) override;
  void ForgetRequest(uint32_t token) override { requests_.erase(token); }
  bool WaitEvents() override;
  bool DisplayNamesAccessibilityBus() override;
  void SetWaitSource(os::PollSource* source) override { wait_source_ = source; }
  void OfferIdleWork(std::function<void()> work) override { idle_work_ = std::move(work); }

 private:
  explicit X11Backend(std::unique_ptr<Connection> c);
  XWindowRecord* Find(WindowId id);
  WindowId IdOf(::Window xid) const;
  XWindowRecord* RecordOf(::Window xid);  // null for a window not ours
  // x11_read_filter.cpp: whether an event read takes a place in the queue; TakenFromQueue
  // balances the counts when it is handled.
  bool KeepOnRead(const XEvent& e) override;
  bool KeepSyntheticOnRead(const XEvent& e);
  bool KeepRealOnRead(const XEvent& e);
  int PropertyBit(Atom atom) const;  // 0 for a property nothing here reads
  void TakenFromQueue(const XEvent& e);
  // x11_hints.cpp
  void SetAllHints(XWindowRecord& w);
  void SetDecorationHints(const XWindowRecord& w);  // Motif: frame, caption buttons, functions
  void SetTypeAndState(XWindowRecord& w);           // EWMH type and state; transient-for
  void SetProgramIdentity(::Window xid);            // protocols, group, client leader, pid, machine
  void SetTitleProperties(::Window xid, const std::string& title);
  void SetIconProperty(::Window xid, const Icons* icons);
  // The frame's size, asked of the window manager when the window is made and settled (waited
  // for, and the window placed by it) before anything needs it: mapping or moving.
  void AskFrameExtents(XWindowRecord& w);
  void SettleFrameExtents(XWindowRecord& w);
  Point FramePosition(const XWindowRecord& w) const;
  // Where to ask for the window to go: the frame's top-left (ICCCM, NorthWest gravity), or the
  // client's for a window manager found to read positions that way (i3).
  Point RequestPosition(const XWindowRecord& w) const;
  void PlaceFrame(XWindowRecord& w);
  void ReadFrameExtents(XWindowRecord& w);
  void MeasureFrame(XWindowRecord& w);
  void KeepFixedSize(XWindowRecord& w);
  bool IsMaximized(::Window xid);
  bool IsIconic(::Window xid);
  void SetModalHints(XWindowRecord& w);
  void SendActivation(::Window xid, Time when);
  void SetSizeHints(const XWindowRecord& w);
  // A timestamp the server gives now (one round trip): activation requests carry it, so that
  // window managers that prevent focus stealing see a current request.
  Time ServerTime();
  void SendToRoot(::Window about, Atom type, std::initializer_list<long> data);
  bool IsLabelRequest(const XEvent& e) const;
  void DropRequest();
  // x11_events.cpp
  void HandleEvent(XEvent& e);
  void OnKeyEvent(XEvent& e);
  void OnButtonEvent(XEvent& e);
  void OnMotion(XEvent& e);
  void OnFocus(XEvent& e);
  void OnClientMessage(XEvent& e);
  void OnConfigure(XEvent& e);
  // The client's position on the root (false: the window is gone), a round trip.
  bool RootPosition(const XWindowRecord& w, int* x, int* y);
  bool AskStalePositions();  // true when one was asked: the core may have news
  bool PresentExposed();     // true when a window had exposed parts
  // The part r of the backing store through the connection, `image` wrapping it (`wrapped`)
  // or holding r converted to the visual's layout.
  void SendPixels(Drawable target, XImage* image, bool wrapped, const Image& backing, Rect r);
  // A frame's parts: the pixels of `to` from the backing store, the same place of `target`;
  // a rectangle of one pixel value.
  void PutRows(Drawable target, int depth, const Image& backing, Rect to);
  void FillBand(Drawable target, uint32_t pixel, Rect band);
  uint32_t FrameGc();
  void MovedTo(WindowId id, XWindowRecord& w, int x, int y);
  void OnMapping(XEvent& e);
  void OnExpose(const XEvent& e);
  void OnDestroy(XEvent& e);
  void OnReparent(XEvent& e);
  void OnProperty(XEvent& e);

  std::unique_ptr<Connection> conn_;
  Display* dpy_;
  EventStream& events_;
  SharedPixels shared_;
  BackendSink* sink_ = nullptr;
  std::map<WindowId, XWindowRecord> windows_;
  std::unordered_map<::Window, WindowId> by_xid_;
  std::map<StockPointer, ::Cursor> stock_cursors_;
  uint32_t frame_gc_ = 0;            // the frames' graphics context (libxcb's), made on first use
  std::vector<uint8_t> part_bytes_;  // the part of a frame's rows being sent
  struct PendingRequest {
    ::Window reply_to;
    long serial;
  };
  static constexpr size_t kMaxPendingRequests = 256;
  static constexpr int kMaxEventsPerBatch = 128;
  // Events read (and mostly dropped, under a flood) before the program dispatches again.
  static constexpr int kMaxReadPerWait = 8192;
  std::unordered_map<uint32_t, PendingRequest> requests_;
  size_t queued_requests_ = 0;        // read, not yet handled
  size_t queued_pings_ = 0;           // _NET_WM_PING read, not yet answered
  size_t dropped_since_release_ = 0;  // synthetic events dropped on reading
  // When a synthetic ConfigureNotify last marked a window, and how long they must have stopped.
  std::chrono::steady_clock::time_point last_position_news_;
  static constexpr std::chrono::milliseconds kPositionQuiet{50};
  static constexpr size_t kDroppedBeforeRelease = 4096;
  static constexpr size_t kMaxPendingPings = 16;
  uint64_t dropped_requests_ = 0;
  uint32_t next_token_ = 1;
  bool has_wm_ = false;
  Scale scale_;
  os::PollSource* wait_source_ = nullptr;
  // Offered work, run once a window has mapped and no event has come for kIdleQuiet since the
  // last (OfferIdleWork).
  std::function<void()> idle_work_;
  std::chrono::steady_clock::time_point last_news_;
  static constexpr std::chrono::milliseconds kIdleQuiet{50};
  // Leader of the program's window group: never mapped, it names the program to the window
  // manager (WM_CLIENT_LEADER, WM_HINTS.window_group) and gives server timestamps.
  ::Window leader_ = 0;
  ::Window focus_xid_ = 0;  // our window that has the X input focus, if any
  Time user_time_ = 0;      // of the last key or button event
  bool position_is_client_ = false;
  // Frame extents last seen for each kind of frame: the best guess for a new window until the
  // window manager reports its own.
  std::map<int, FrameExtents> extents_seen_;
  // Double clicks: the last press.
  Time last_press_time_ = 0;
  unsigned last_press_button_ = 0;
  Point last_press_pos_;
  ::Window last_press_window_ = 0;
};

}  // namespace platform::x11
