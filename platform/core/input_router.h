// Input routing: native input and window events from the backend, turned into messages for the
// right window (hit testing, capture, keyboard focus, no input for a disabled window, the
// activation hook). Part of the Platform, with its access (platform_input.cpp).
#pragma once

#include <string>

#include "platform/core/backend.h"

namespace platform {

class Platform;

// Native input and window events from the backend, routed to windows (platform_input.cpp).
class InputRouter final : public BackendSink {
 public:
  explicit InputRouter(Platform& p) : p_(p) {}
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
  void OnScaleChanged(WindowId top, Scale scale, Rect suggested) override;
  void OnExposed(WindowId top, Rect r) override;
  void OnDestroyedOutside(WindowId top) override;
  bool OnRequest(WindowId top, int32_t control_id, int32_t a, int32_t b, uint32_t token) override;
  std::optional<int32_t> OnRequestNow(WindowId top, int32_t control_id, int32_t a,
                                      int32_t b) override;
  void RunQueued() override;

 private:
  // The window under a point of a top-level window's client area, and the point in its own
  // client coordinates.
  WindowId HitTest(WindowId top, Point p, Point* local) const;
  // The window a request from another process names: the top-level window itself (control 0)
  // or its child of that control id; kNoWindow when there is none.
  WindowId RequestTarget(WindowId top, int32_t control_id) const;
  // Shows the pointer of the window under the mouse.
  void UpdateCursor(WindowId top, WindowId under);

  Platform& p_;
};

}  // namespace platform
