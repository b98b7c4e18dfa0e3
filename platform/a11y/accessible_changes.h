// What changed in the accessible tree between two looks at it, in the order listeners should hear
// it: what went, what came (windows with everything in them, parents before children), windows
// deactivated, showing and sensitivity, windows activated, names, focus last (so that focus lands
// on something already announced). Each publisher turns these into its system's events.
#pragma once

#include <map>
#include <vector>

#include "platform/a11y/accessible.h"

namespace platform {

struct AccessibleChange {
  enum Kind {
    kRemoved,
    kAdded,
    kDeactivated,
    kShowing,
    kSensitive,
    kActivated,
    kRenamed,
    kFocused
  };
  Kind kind;
  // The node in the new tree; for kRemoved, in the old one (alive as long as that tree is).
  const AccessibleNode* node;
  const AccessibleNode* parent = nullptr;  // kAdded, kRemoved: the node it is (was) under
  int index = 0;                           // kAdded: its place among the parent's children
  bool on = false;                         // kShowing, kSensitive, kFocused: the new value
};

std::vector<AccessibleChange> ChangesBetween(const AccessibleNode& before,
                                             const AccessibleNode& after);

// Every node under `root` by window, `root` itself left out.
std::map<WindowId, const AccessibleNode*> NodesUnder(const AccessibleNode& root);

}  // namespace platform
