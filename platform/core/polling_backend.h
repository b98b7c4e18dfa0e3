// What a backend whose wait is a poll() on descriptors offers the parts of the platform that have
// descriptors of their own (the accessibility bus's connection beside the display's): they are
// watched in the same wait, so that an idle program still makes no system calls.
#pragma once

#include "platform/system/poll_source.h"

namespace platform {

class PollingBackend {
 public:
  // Something else the wait watches besides the display: the wait returns after it has been
  // dispatched too. Null: nothing more.
  virtual void SetWaitSource(os::PollSource* source) = 0;
  // Whether the display names an accessibility bus (at-spi2's launcher does, on X11's root
  // window): where the session bus cannot say whether assistive technologies run.
  virtual bool DisplayNamesAccessibilityBus() = 0;

 protected:
  ~PollingBackend() = default;
};

}  // namespace platform
