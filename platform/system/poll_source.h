// Another event source a POSIX event loop waits on besides its own connection (the
// accessibility bus's D-Bus connection beside the X connection).
#pragma once

#include <poll.h>

#include <vector>

namespace platform::os {

// Descriptors and a deadline another event source adds to the wait.
class PollSource {
 public:
  virtual ~PollSource() = default;
  // Adds its descriptors; returns the longest wait in milliseconds (-1: no limit).
  virtual int Prepare(std::vector<pollfd>* fds) = 0;
  // Handles what the wait found on its descriptors (fds as Prepare left them, with revents).
  virtual void Dispatch(const std::vector<pollfd>& fds) = 0;
};

}  // namespace platform::os
