// The windowing layer: windows named by handles, their tree and stacking, showing, enabling,
// activation and focus, the message queue and its loop primitives, input routing and painting.
//
// To understand the layer, read this class: a backend (backends/x11 or backends/headless) turns
// native events into BackendSink calls, the input router (input_router.h) routes them to the
// right window as queued messages (message_queue.h), GetMessage hands them out, DispatchMessage
// delivers them to the window's handler, and painting walks each top-level window's tree into its
// backing store (an Image) before the backend presents it. By job: window_table.* (the records,
// the tree and its queries, the guard that keeps a record while its handler runs), platform.cpp
// (creation, showing, activation, focus, the loop), platform_input.cpp, platform_paint.cpp,
// platform_accessible.cpp and window_sounds.*.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/a11y/accessible.h"
#include "platform/core/backend.h"
#include "platform/core/input_router.h"
#include "platform/core/message_queue.h"
#include "platform/core/window_handler.h"
#include "platform/core/window_sounds.h"
#include "platform/core/window_table.h"
#include "platform/draw/canvas.h"
#include "platform/sound/sound_player.h"

namespace platform {

class Platform;

// What the operating system gives the platform besides its windowing backend, chosen with the
// backend in one file per system (backends/).
struct SystemParts {
  TextEngine* text = nullptr;  // lives as long as the process
  // The sound player, opened on the first sound; nothing (and why) without one.
  std::function<std::unique_ptr<SoundPlayer>(std::string* why)> open_sound;
  // The publisher of the accessible tree, started on the first wait for events; nothing when no
  // assistive technology can listen.
  std::function<std::unique_ptr<AccessibilityPublisher>(Platform&)> start_accessibility;
  // Run once start-up is over (the first wait for events, the publisher started): what only
  // start-up used goes back to the system.
  std::function<void()> start_up_over;
  // The system's own error message box, which runs until dismissed; null: the platform draws
  // one (controls/error_box.h).
  std::function<void(std::string_view title, std::string_view message)> error_box;
};

struct TopLevelSpec {
  std::string title;
  std::string class_name;
  WindowStyle style;
  Rect outer;
  WindowId owner = kNoWindow;
  bool invisible = false;
  std::shared_ptr<const Icons> icons;
  std::unique_ptr<WindowHandler> handler;
  // Centred on the primary monitor by its device pixels (outer's origin is then not used): on
  // a scaled screen the logical pixels could only centre it to within the scale.
  bool centred = false;
};

struct ChildSpec {
  WindowId parent = kNoWindow;
  Rect rect;  // in the parent's client coordinates
  int32_t control_id = 0;
  bool disabled = false;
  bool tab_stop = false;
  std::unique_ptr<WindowHandler> handler;
};

// The client rectangle of a top-level window's outer rectangle under the platform metrics.
Rect ClientRectFor(const WindowStyle& style, Rect outer);

// The window table's queries (Exists, IsVisible, Children, ...), the queue's Post and PostQuit
// and the windows' sounds are the Platform's own.
class Platform final : public WindowTable, public MessageQueue, public WindowSounds {
 public:
  Platform(std::unique_ptr<Backend> backend, SystemParts parts);
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  const auto& SystemErrorBox() const { return parts_.error_box; }

  // Everything the layer's callers see is in logical pixels: rectangles, points, sizes and the
  // monitor. The backend's native surfaces, input and the pixels of the backing stores are in
  // device pixels: ScreenScale() for windows made now, ScaleOf() a window's own since (a window
  // moved to a screen of another density takes that screen's).
  Scale ScreenScale() const { return scale_; }
  Scale ScaleOf(WindowId id) const;
  Rect PrimaryMonitor();
  int ScreenDepth() { return backend_->ScreenDepth(); }

  // Creation and destruction. Windows are created hidden; a child goes on top of its siblings.
  WindowId CreateTopLevel(TopLevelSpec spec);
  WindowId CreateChild(ChildSpec spec);
  bool Destroy(WindowId id);

  // Changes. Each returns false when the window does not exist or the change is refused.
  bool Show(WindowId id, ShowMode mode);
  bool Enable(WindowId id, bool enabled);
  bool Move(WindowId id, Rect rect);
  // Places child directly beneath `above`, or on top of its siblings when `above` is kNoWindow.
  bool PlaceBelow(WindowId child, WindowId above);
  bool Activate(WindowId top);  // refused for hidden, minimised or disabled windows
  WindowId ActiveWindow() const { return active_; }
  bool SetFocus(WindowId id);
  WindowId FocusOf(WindowId top) const;  // the focused window inside top (top itself or a child)
  WindowId Focus() const { return FocusOf(active_); }
  bool SetCapture(WindowId id);
  void ReleaseCapture();
  WindowId Capture() const { return capture_; }
  bool SetCursor(WindowId id, CursorSpec cursor);
  // False, and the window stays whole, where the system cannot shape windows.
  bool SetShape(WindowId top, std::vector<Rect> client_spans);
  bool BeginMoveDrag(WindowId top, Point client_point);
  void Invalidate(WindowId id);
  void Invalidate(WindowId id, Rect r);  // r in id's client coordinates
  void UpdateWindow(WindowId top);       // paints and presents what is invalid now

  // The pixels of a top-level window's client area, as last painted (device pixels).
  std::optional<Image> CaptureClient(WindowId top);

  // Messages. Send calls the handler at once; Post queues.
  int32_t Send(const Message& m);
  // Takes the next message, waiting with no timeout when there is none; false for the quit
  // message (m->code is its exit code) or when no input can ever come again (code 1).
  bool GetMessage(Message* m);
  void DispatchMessage(const Message& m);
  // The message loop, nested or not: gets and dispatches messages until `done` holds (checked
  // before each and after each wait) and returns nothing, or until a quit arrives and returns its
  // exit code.
  std::optional<int32_t> RunLoopUntil(const std::function<bool()>& done);
  // Work that only saves time later (see Backend::OfferIdleWork).
  void OfferIdleWork(std::function<void()> work) { backend_->OfferIdleWork(std::move(work)); }

  // The accessible tree: the application, its visible top-level windows (a modal one as a
  // dialog) named by their titles, and under each the windows that describe themselves.
  void SetApplicationName(std::string name) { application_name_ = std::move(name); }
  AccessibleNode AccessibleTree();
  // Carries out an action a node lists; false when the window does not take input now.
  bool DoAccessibleAction(WindowId id, const std::string& action);

  // Sees every key press (key down) before the window it is addressed to; true consumes it.
  // Returns the hook it replaces, for whoever puts it back.
  std::function<bool(const Message&)> SetKeyHook(std::function<bool(const Message&)> hook) {
    return std::exchange(key_hook_, std::move(hook));
  }
  // Called when a disabled top-level window is activated (by the user, the task bar, a click on
  // it or its close button); the layer above may bring another window forward.
  void SetActivationHook(std::function<void(WindowId)> hook) { activation_hook_ = std::move(hook); }

 private:
  friend class InputRouter;
  InputRouter input_{*this};

  using Window = WindowRecord;
  int32_t Deliver(WindowId id, const Message& m);
  void DestroyTree(WindowId id, bool surface_gone);
  void SetActive(WindowId top);
  void Deactivate(WindowId top);
  void PaintTree(WindowId id, Image& backing, Point origin, Rect clip);
  void PaintPending();
  // Nothing queued: what is due painted and published, then the backend's wait for events;
  // false when no input can ever come again.
  bool AwaitMore();
  // What is queued, dispatched, and what is to paint, painted; a quit request stays for the loop
  // that waits.
  void RunQueued();
  void ResizeBacking(Window* w);
  void Rescale(WindowId top, Scale scale, Rect suggested);
  // A top-level window's outer and client rectangles on the screen in device pixels, as the
  // backend takes them.
  Rect DeviceOuter(const Window& w) const;
  Rect DeviceClient(const Window& w) const;  // the client edge included

  std::unique_ptr<Backend> backend_;
  SystemParts parts_;
  Scale scale_;
  WindowId active_ = kNoWindow;
  WindowId capture_ = kNoWindow;
  std::function<bool(const Message&)> key_hook_;
  AccessibleNode AccessibleNodeOf(WindowId id);
  void PublishAccessibleTree();
  void FinishStartUp();
  std::string application_name_;
  // Started on the first wait when the display has an accessibility bus.
  std::unique_ptr<AccessibilityPublisher> accessibility_;
  bool started_up_ = false;
  std::function<void(WindowId)> activation_hook_;
};

}  // namespace platform
