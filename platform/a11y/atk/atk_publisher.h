// Publishes the platform's accessible tree on the accessibility bus through ATK and the
// at-spi2-atk bridge, as GTK does: screen readers such as Orca find the application, its windows,
// their labels and buttons, follow focus and activation, and can click the buttons. Started only
// when the display has an accessibility bus; the bridge library is opened then (os::Library).
#pragma once

#include <memory>
#include <string>

#include "platform/a11y/accessible.h"
#include "platform/system/poll_source.h"

namespace platform {

class Platform;

class AtkPublisher final : public AccessibilityPublisher, public os::PollSource {
 public:
  // Nothing when the bridge cannot be loaded or started.
  static std::unique_ptr<AtkPublisher> Start(Platform* platform);
  ~AtkPublisher() override;

  // Tells the bus what changed in the tree since the last time.
  void Sync() override;

  // PollSource: the bus connection, served by GLib's main context.
  int Prepare(std::vector<pollfd>* fds) override;
  void Dispatch(const std::vector<pollfd>& fds) override;

  struct Impl;

 private:
  explicit AtkPublisher(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
