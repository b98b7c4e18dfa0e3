// The narrow interface between the platform core and a windowing system. A backend creates and
// shows top-level surfaces, sets their hints, presents pixels and turns native events into calls
// on the sink. Everything else (hit testing, focus, enable rules, stacking of children, the
// message queue) lives once, in the core.
//
// Some of the vocabulary is the forms' own, and the forms were written for Windows: frame
// kinds and caption boxes (WindowStyle), show commands (ShowMode), key codes (core/message.h)
// and pointer numbers (StockPointer) keep the meaning the forms give them. A backend maps each
// to what its system has: on Windows they are the system's own styles, SW_ commands and
// virtual keys; on X11 they become window-manager hints (_NET_WM_STATE, Motif hints), map and
// iconify requests, keysyms and cursor-theme names. What a system cannot do at all, the backend
// says in Capabilities, and the core takes the other path.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/image.h"
#include "platform/base/scale.h"
#include "platform/core/message.h"

namespace platform {

enum class FrameKind : uint8_t { kNone, kFixed, kSizable };

struct WindowStyle {
  FrameKind frame = FrameKind::kFixed;
  bool caption = true;       // a caption bar
  bool tool_window = false;  // small caption
  bool client_edge = false;  // sunken edge inside the frame
  bool system_menu = true;   // window menu, icon and close button on the caption
  bool minimize_box = true;
  bool maximize_box = false;
  bool movable = true;
  bool taskbar_button = true;
  bool topmost = false;
  // A modal window: the window manager keeps it above, and hands it the activation of, the
  // windows it is modal for.
  bool modal = false;
};

struct Icons {
  Image big;    // 32 x 32 logical pixels: as many device pixels as the scale makes them
  Image small;  // 16 x 16 likewise
};

// The standard pointers, numbered as the forms number them. kNone: no pointer of the window's
// own (the arrow of its class).
enum class StockPointer : uint8_t {
  kNone,
  kArrow,
  kCross,
  kIBeam,
  kWait,
  kHelp,
  kArrowWait,
  kNotAllowed,
  kSizeAll,
  kSizeNeSw,
  kSizeNS,
  kSizeNwSe,
  kSizeWE,
  kUpArrow,
  kHand,
};
constexpr int kLastStockPointer = int(StockPointer::kHand);

// A stock pointer, or a custom one: a picture and its hot spot.
struct CursorSpec {
  StockPointer stock = StockPointer::kNone;
  std::shared_ptr<const Image> image;
  Point hot_spot;
  friend bool operator==(const CursorSpec& a, const CursorSpec& b) {
    return a.stock == b.stock && a.image == b.image && a.hot_spot == b.hot_spot;
  }
};

enum class ShowMode : uint8_t { kHide, kNormal, kNoActivate, kMinimized, kMaximized, kRestore };

// What a backend needs to create the native surface of a top-level window.
struct SurfaceSpec {
  std::string title;
  std::string class_name;
  WindowStyle style;
  Rect outer;   // the classic outer rectangle (platform metrics) on the screen
  Rect client;  // the client rectangle on the screen (client edge included)
  WindowId owner = kNoWindow;
  bool invisible = false;  // never shown: only an owner for other windows
  bool centred = false;    // outer is centred on the primary monitor: the real frame is too
  std::shared_ptr<const Icons> icons;
};

// Calls a backend makes into the core as it translates native events. Points are client
// coordinates of the top-level window, in device pixels.
class BackendSink {
 public:
  virtual ~BackendSink() = default;
  virtual void OnMouseButton(WindowId top, Point p, MouseButton b, bool down, bool double_click,
                             uint32_t modifiers) = 0;
  virtual void OnMouseMove(WindowId top, Point p, uint32_t modifiers) = 0;
  virtual void OnMouseWheel(WindowId top, Point p, int delta, uint32_t modifiers) = 0;
  // text: the UTF-8 character the key types, if any.
  virtual void OnKey(WindowId top, int32_t key, bool down, uint32_t modifiers,
                     const std::string& text) = 0;
  virtual void OnActivated(WindowId top) = 0;
  virtual void OnDeactivated(WindowId top) = 0;
  virtual void OnCloseRequest(WindowId top) = 0;
  virtual void OnMoved(WindowId top, Point outer_origin) = 0;
  virtual void OnMinimized(WindowId top, bool minimized) = 0;
  // The window now lies on a screen of another density (it was moved there, or the screen's
  // setting changed): it is drawn at `scale` from now on, its outer rectangle centred on the one
  // the system suggests (device pixels of the new scale; the system's frame may differ from the
  // classic one the core keeps, so the centre is what is kept).
  virtual void OnScaleChanged(WindowId top, Scale scale, Rect suggested) = 0;
  virtual void OnExposed(WindowId top, Rect r) = 0;
  virtual void OnDestroyedOutside(WindowId top) = 0;
  // A request from another process: answer it with Backend::AnswerRequest(token, ...). False
  // when it names no control: nobody will answer it.
  virtual bool OnRequest(WindowId top, int32_t control_id, int32_t a, int32_t b,
                         uint32_t token) = 0;
  // The same request answered before the call returns, for a system whose request is itself a
  // call that waits for its answer (a window message sent from another process): the answer, or
  // nothing when it names no control.
  virtual std::optional<int32_t> OnRequestNow(WindowId top, int32_t control_id, int32_t a,
                                              int32_t b) = 0;
  // Runs what the core has queued, without waiting for more: for a backend held inside a message
  // another program sent, where the program must act before the backend's wait returns.
  virtual void RunQueued() = 0;
};

// What a windowing system lets a program do, where not every system does.
struct Capabilities {
  // Place top-level windows and learn where they are. Without it the system places them (and
  // centres what it centres): Move changes only the size, and the position a window reports is
  // the one last asked for.
  bool positions = true;
  // Clip a top-level window to spans of its rectangle. Without it the window stays whole.
  bool shaping = true;
  // Take requests from other programs over the display's own channel (the backend calls
  // BackendSink::OnRequest). Without it another channel must carry them.
  bool requests = true;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual void Attach(BackendSink* sink) = 0;
  virtual Capabilities Supports() const { return {}; }
  // The monitor that windows are centred on, in screen coordinates.
  virtual Rect PrimaryMonitor() = 0;
  virtual int ScreenDepth() = 0;
  // How many device pixels make one logical pixel each way, as the desktop asks (base/scale.h),
  // for windows made from now on: a window moved to a screen of another density hears of it
  // through BackendSink::OnScaleChanged. Every rectangle and point below is in device pixels of
  // the window's own scale: the core converts.
  virtual Scale ScreenScale() { return Scale(); }

  virtual bool CreateSurface(WindowId id, const SurfaceSpec& spec) = 0;
  virtual void DestroySurface(WindowId id) = 0;
  virtual void Show(WindowId id, ShowMode mode) = 0;
  virtual void Move(WindowId id, Rect outer, Rect client) = 0;
  virtual void Activate(WindowId id) = 0;
  virtual void SetEnabled(WindowId id, bool enabled) = 0;
  virtual void SetCursor(WindowId id, const CursorSpec& cursor) = 0;
  // Client-area spans that stay visible; empty means the whole rectangle.
  virtual void SetShape(WindowId id, const std::vector<Rect>& spans) = 0;
  virtual void BeginMoveDrag(WindowId id, Point client_point) = 0;
  // A window's backing store was made, or made again (a new size or scale): a backend that has
  // the server read it where it lies may start handing it over now, ahead of the first frame.
  virtual void BackingMade(WindowId /*id*/, const Image& /*backing*/) {}
  // Shows the damaged part of a window's backing store (its client area and client edge).
  virtual void Present(WindowId id, const Image& backing, Rect damage) = 0;
  virtual void AnswerRequest(uint32_t token, int32_t answer) = 0;
  // A request that will never be answered (its window went before it was handled): whatever
  // the backend keeps for it goes.
  virtual void ForgetRequest(uint32_t token) = 0;
  // Blocks until native events have been handled; false when no more can ever come (the
  // connection is gone, or a headless script has run out).
  virtual bool WaitEvents() = 0;
  // Work that only saves time later, run once the first time nothing is waiting to be handled
  // (the first frame shown); a backend may as well drop it.
  virtual void OfferIdleWork(std::function<void()> /*work*/) {}
};

}  // namespace platform
