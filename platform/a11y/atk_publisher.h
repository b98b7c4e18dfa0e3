// Publishes the platform's accessible tree on the accessibility bus through ATK and the
// at-spi2-atk bridge, as GTK does: screen readers such as Orca find the application, its windows,
// their labels and buttons, follow focus and activation, and can click the buttons. Started only
// when the display has an accessibility bus; the bridge library is opened then, with dlopen.
#pragma once

#include <memory>
#include <string>

#include "platform/a11y/accessible.h"
#include "platform/core/backend.h"

namespace platform {

class Platform;

class AccessibilityPublisher : public WaitSource {
 public:
  // Nothing when the bridge cannot be loaded or started.
  static std::unique_ptr<AccessibilityPublisher> Start(Platform* platform);
  ~AccessibilityPublisher() override;

  // Takes the tree as it is now and tells the bus what changed since the last time: windows
  // created and destroyed, activation, focus, sensitivity, names.
  void Sync();

  // WaitSource: the bus connection, served by GLib's main context.
  int Prepare(std::vector<pollfd>* fds) override;
  void Dispatch(const std::vector<pollfd>& fds) override;

  struct Impl;

 private:
  explicit AccessibilityPublisher(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
