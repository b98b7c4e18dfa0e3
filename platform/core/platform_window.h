// The record the core keeps of each window, shared by the files of Platform: platform.cpp (the
// window table, showing, activation and focus, the queue), platform_paint.cpp,
// platform_input.cpp and platform_accessible.cpp. Not for use outside the core.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/platform.h"

namespace platform {

struct Platform::Window {
  WindowId id = kNoWindow;
  bool top_level = false;
  bool alive = true;
  int depth = 0;  // calls into the handler now running
  bool visible = false;
  bool enabled = true;
  bool minimized = false;
  bool tab_stop = false;
  bool invisible = false;
  int32_t control_id = 0;
  WindowId parent = kNoWindow;
  WindowId owner = kNoWindow;
  WindowId focus = kNoWindow;      // top-level only: the focused window inside it
  std::vector<WindowId> children;  // top of the stacking order first
  Rect rect;  // top-level: outer rectangle on the screen; child: in the parent's client area
  Point device_origin;  // top-level: the outer rectangle's top-left on the screen, device pixels
  Rect client;          // (0, 0, client size)
  int edge = 0;         // client edge width, painted by the core
  WindowStyle style;
  std::string title;
  std::shared_ptr<const Icons> icons;
  CursorSpec cursor;
  CursorSpec shown_cursor;  // top-level: the pointer the backend shows now
  std::unique_ptr<WindowHandler> handler;
  Image backing;  // top-level: client area plus client edge, device pixels (none: invisible)
  Rect damage;    // logical, in the backing store's coordinates
};

}  // namespace platform
