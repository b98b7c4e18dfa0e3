// What assistive technologies (screen readers) are told about the windows: a tree of nodes with a
// role, a name, states and actions, in reading order. The handlers of the layer above say what
// each of their windows is (Describe); the platform adds what it knows itself (visibility,
// sensitivity, focus, activation, modality) and carries out the actions.
#pragma once

#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/window_id.h"

namespace platform {

enum class AccessibleRole { kNone, kApplication, kFrame, kDialog, kLabel, kPushButton };

// A window's own account of itself; kNone keeps it out of the tree.
struct AccessibleDescription {
  AccessibleRole role = AccessibleRole::kNone;
  std::string name;
  std::vector<std::string> actions;  // what DoAccessibleAction can do with it ("click")
};

struct AccessibleState {
  bool showing = false;    // visible, and every window it lies in too
  bool sensitive = false;  // takes input: it and every window it lies in are enabled
  bool focusable = false;
  bool focused = false;
  bool active = false;  // a top-level window that is the active one
  bool modal = false;
  friend bool operator==(const AccessibleState&, const AccessibleState&) = default;
};

struct AccessibleNode {
  WindowId id = 0;
  AccessibleRole role = AccessibleRole::kNone;
  std::string name;
  std::vector<std::string> actions;
  AccessibleState state;
  Rect screen;  // on the screen: the top-level's outer rectangle, a child's own
  std::vector<AccessibleNode> children;  // top to bottom, then left to right
};

// Tells assistive technologies about the accessible tree, in the system's own way.
class AccessibilityPublisher {
 public:
  virtual ~AccessibilityPublisher() = default;
  // Takes the tree as it is now and tells the listeners what changed since the last time:
  // windows created and destroyed, activation, focus, sensitivity, names.
  virtual void Sync() = 0;
};

}  // namespace platform
