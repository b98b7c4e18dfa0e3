// What a window is to the layer above: the object that receives its messages and paints it.
#pragma once

#include <string>

#include "platform/a11y/accessible.h"
#include "platform/core/message.h"
#include "platform/draw/canvas.h"

namespace platform {

class Platform;

// Receives the messages of one window and paints it. The platform owns it for exactly as long as
// the window exists, and keeps it alive while one of its own calls is running.
class WindowHandler {
 public:
  virtual ~WindowHandler() = default;
  // For key and mouse messages the result says whether the handler took the message.
  virtual int32_t OnMessage(Platform& /*platform*/, const Message& /*m*/) { return 0; }
  virtual void Paint(Platform& /*platform*/, WindowId /*id*/, Canvas& /*canvas*/) {}
  // Whether Paint sets every pixel of the window's rectangle: what lies beneath it then need not
  // be painted where it covers the damage whole.
  virtual bool Opaque() const { return false; }
  // What the window is to a screen reader, and an action carried out for one (the platform
  // calls it only while the window takes input).
  virtual AccessibleDescription Describe(Platform& /*platform*/, WindowId /*id*/) { return {}; }
  virtual bool DoAccessibleAction(Platform& /*platform*/, WindowId /*id*/,
                                  const std::string& /*action*/) {
    return false;
  }
};

}  // namespace platform
