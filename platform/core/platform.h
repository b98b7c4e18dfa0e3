// The windowing layer: windows named by handles, their tree and stacking, showing, enabling,
// activation and focus, the message queue and its loop primitives, input routing and painting.
//
// To understand the layer, read this class: a backend (x11/ or headless/) turns native events into
// BackendSink calls, the core routes them to the right window as queued messages, GetMessage
// hands them out, DispatchMessage delivers them to the window's handler, and painting walks each
// top-level window's tree into its backing store before the backend presents it. The class is
// written in four files by job: platform.cpp (the window table, showing, activation, focus, the
// queue), platform_input.cpp, platform_paint.cpp and platform_accessible.cpp.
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
};

// Receives the messages of one window and paints it. The platform owns it for exactly as long as
// the window exists, and keeps it alive while one of its own calls is running.
class WindowHandler {
 public:
  virtual ~WindowHandler() = default;
  // For key and mouse messages the result says whether the handler took the message.
  virtual int32_t OnMessage(Platform& /*platform*/, const Message& /*m*/) { return 0; }
  virtual void Paint(Platform& /*platform*/, WindowId /*id*/, Canvas& /*canvas*/) {}
  // What the window is to a screen reader, and an action carried out for one (the platform
  // calls it only while the window takes input).
  virtual AccessibleDescription Describe(Platform& /*platform*/, WindowId /*id*/) { return {}; }
  virtual bool DoAccessibleAction(Platform& /*platform*/, WindowId /*id*/,
                                  const std::string& /*action*/) {
    return false;
  }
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

class Platform final : public BackendSink {
 public:
  Platform(std::unique_ptr<Backend> backend, SystemParts parts);
  ~Platform() override;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Everything the layer's callers see is in logical pixels: rectangles, points, sizes and the
  // monitor. The backend's native surfaces, input and the pixels of the backing stores are in
  // device pixels, ScaleFactor() of them to a logical pixel each way.
  int ScaleFactor() const { return scale_; }
  Rect PrimaryMonitor();
  int ScreenDepth() { return backend_->ScreenDepth(); }

  // Creation and destruction. Windows are created hidden; a child goes on top of its siblings.
  WindowId CreateTopLevel(TopLevelSpec spec);
  WindowId CreateChild(ChildSpec spec);
  bool Destroy(WindowId id);

  // Queries; each is false, empty or kNoWindow for a window that does not exist.
  bool Exists(WindowId id) const;
  bool IsTopLevel(WindowId id) const;
  bool IsVisible(WindowId id) const;
  bool IsEnabled(WindowId id) const;
  bool IsMinimized(WindowId id) const;
  WindowId Parent(WindowId id) const;
  WindowId Owner(WindowId id) const;
  WindowId TopLevelOf(WindowId id) const;
  int32_t ControlId(WindowId id) const;
  WindowId ChildByControlId(WindowId parent, int32_t control_id) const;
  std::vector<WindowId> Children(WindowId id) const;  // top of the stacking order first
  std::vector<WindowId> TopLevels() const;            // in creation order
  Rect OuterRect(WindowId top) const;                 // screen coordinates
  Rect ClientRect(WindowId id) const;                 // (0, 0, client size)
  Rect ChildRect(WindowId child) const;               // in the parent's client coordinates
  const WindowStyle* Style(WindowId top) const;
  std::string Title(WindowId top) const;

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
  bool SetShape(WindowId top, std::vector<Rect> client_spans);
  bool BeginMoveDrag(WindowId top, Point client_point);
  void Invalidate(WindowId id);
  void Invalidate(WindowId id, Rect r);  // r in id's client coordinates
  void UpdateWindow(WindowId top);       // paints and presents what is invalid now

  // The pixels of a top-level window's client area, as last painted (device pixels).
  std::optional<Image> CaptureClient(WindowId top);

  // Messages. Send calls the handler at once; Post queues.
  int32_t Send(const Message& m);
  void Post(const Message& m);
  void PostQuit(int32_t exit_code);
  // Takes the next message, waiting with no timeout when there is none; false for the quit
  // message (m->code is its exit code) or when no input can ever come again (code 1).
  bool GetMessage(Message* m);
  void DispatchMessage(const Message& m);
  bool HasPendingMessages() const { return !queue_.empty() || quit_pending_; }
  // The message loop, nested or not: gets and dispatches messages until `done` holds (checked
  // before each) and returns nothing, or until a quit arrives and returns its exit code.
  std::optional<int32_t> RunLoopUntil(const std::function<bool()>& done);

  // The accessible tree: the application, its visible top-level windows (a modal one as a
  // dialog) named by their titles, and under each the windows that describe themselves.
  void SetApplicationName(std::string name) { application_name_ = std::move(name); }
  AccessibleNode AccessibleTree();
  // Carries out an action a node lists; false when the window does not take input now.
  bool DoAccessibleAction(WindowId id, const std::string& action);

  // Background sound of a top-level window: WAV or MIDI data, played once or repeated until
  // StopSound or the window's end. The audio libraries are loaded on the first sound. Without an
  // audio device, or with data that cannot be decoded, the window stays silent and one line on
  // standard error (the first time only) says why.
  void StartSound(WindowId top, std::span<const uint8_t> data, bool repeat);
  void StopSound(WindowId top);
  bool SoundPlaying(WindowId top) const;

  // Sees every key press (key down) before the window it is addressed to; true consumes it.
  // Returns the hook it replaces, for whoever puts it back.
  std::function<bool(const Message&)> SetKeyHook(std::function<bool(const Message&)> hook) {
    return std::exchange(key_hook_, std::move(hook));
  }
  // Called when a disabled top-level window is activated (by the user, the task bar, a click on
  // it or its close button); the layer above may bring another window forward.
  void SetActivationHook(std::function<void(WindowId)> hook) { activation_hook_ = std::move(hook); }

  // BackendSink
  void OnMouseButton(WindowId top, Point p, MouseButton b, bool down, bool double_click,
                     uint32_t modifiers) override;
  void OnMouseMove(WindowId top, Point p, uint32_t modifiers) override;
  void OnMouseWheel(WindowId top, Point p, int delta, uint32_t modifiers) override;
  void OnKey(WindowId top, int32_t key, bool down, uint32_t modifiers,
             const std::string& text) override;
  void OnActivated(WindowId top) override;
  void OnDeactivated(WindowId top) override;
  void OnCloseRequest(WindowId top) override;
  void OnMoved(WindowId top, Point outer_origin) override;
  void OnMinimized(WindowId top, bool minimized) override;
  void OnExposed(WindowId top, Rect r) override;
  void OnDestroyedOutside(WindowId top) override;
  bool OnRequest(WindowId top, int32_t control_id, int32_t a, int32_t b, uint32_t token) override;

 private:
  struct Window;
  Window* Find(WindowId id);
  const Window* Find(WindowId id) const;
  int32_t Deliver(WindowId id, const Message& m);
  void Release(Window* w);
  void DestroyTree(WindowId id, bool surface_gone);
  void SetActive(WindowId top);
  void Deactivate(WindowId top);
  bool AcceptsInput(WindowId id) const;
  WindowId HitTest(WindowId top, Point p, Point* local) const;
  Point OffsetInTop(WindowId id) const;  // id's client origin in its top-level's client area
  void PaintTree(WindowId id, Image& backing, Point origin, Rect clip);
  void PaintPending();
  void UpdateCursor(WindowId top, WindowId under);
  void ResizeBacking(Window* w);
  // Logical to device pixels, and a top-level window's outer and client rectangles on the
  // screen in device pixels, as the backend takes them.
  Rect ToDevice(Rect r) const { return {r.x * scale_, r.y * scale_, r.w * scale_, r.h * scale_}; }
  Point ToDevice(Point p) const { return {p.x * scale_, p.y * scale_}; }
  Point ToLogical(Point device) const;
  Rect DeviceOuter(const Window& w) const;
  Rect DeviceClient(const Window& w) const;  // the client edge included

  std::unique_ptr<Backend> backend_;
  SystemParts parts_;
  int scale_ = 1;
  std::unordered_map<WindowId, std::unique_ptr<Window>> windows_;
  std::vector<WindowId> top_levels_;
  WindowId next_id_ = 1;
  WindowId active_ = kNoWindow;
  WindowId capture_ = kNoWindow;
  std::deque<Message> queue_;
  bool quit_pending_ = false;
  int32_t quit_code_ = 0;
  std::function<bool(const Message&)> key_hook_;
  AccessibleNode AccessibleNodeOf(WindowId id);
  void PublishAccessibleTree();
  std::string application_name_;
  // Started on the first wait when the display has an accessibility bus.
  std::unique_ptr<AccessibilityPublisher> accessibility_;
  bool accessibility_checked_ = false;
  std::unique_ptr<SoundPlayer> sound_;
  bool sound_failed_ = false;  // no device: none is tried again
  bool sound_said_ = false;    // a failure has been said on standard error
  std::function<void(WindowId)> activation_hook_;
};

}  // namespace platform
