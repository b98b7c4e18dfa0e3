#include "platform/backends/bus_publisher.h"

#include <cstdlib>
#include <cstring>

#include "platform/a11y/atk/atk_publisher.h"
#include "platform/a11y/bus/assistive_status.h"
#include "platform/core/polling_backend.h"

namespace platform {
namespace {

class BusPublisher final : public AccessibilityPublisher, public os::PollSource {
 public:
  BusPublisher(Platform& platform, PollingBackend* backend, std::unique_ptr<AssistiveStatus> status)
      : platform_(platform), backend_(backend), status_(std::move(status)) {
    backend_->SetWaitSource(this);
  }
  ~BusPublisher() override { backend_->SetWaitSource(nullptr); }

  void Sync() override {
    if (atk_) return atk_->Sync();
    if (given_up_) return;
    if (status_) {
      const AssistiveStatus::Answer answer = status_->answer();
      if (answer == AssistiveStatus::Answer::kWaiting || answer == AssistiveStatus::Answer::kNo)
        return;
      status_.reset();  // nothing more to learn from it
      // The session bus could not say: published where the display names a bus, as before
      // anyone could ask; else there is most likely none.
      if (answer == AssistiveStatus::Answer::kUnknown &&
          !backend_->DisplayNamesAccessibilityBus()) {
        given_up_ = true;
        return;
      }
    }
    atk_ = AtkPublisher::Start(&platform_);
    given_up_ = !atk_;  // no bridge: nothing to serve, ever
  }

  int Prepare(std::vector<pollfd>* fds) override {
    if (atk_) return atk_->Prepare(fds);
    return status_ ? status_->Prepare(fds) : -1;
  }

  void Dispatch(const std::vector<pollfd>& fds) override {
    if (atk_) return atk_->Dispatch(fds);
    if (status_) status_->Dispatch(fds);
  }

 private:
  Platform& platform_;
  PollingBackend* backend_;
  std::unique_ptr<AssistiveStatus> status_;  // nothing: the session bus cannot be asked
  std::unique_ptr<AtkPublisher> atk_;
  bool given_up_ = false;
};

}  // namespace

std::unique_ptr<AccessibilityPublisher> StartBusPublisher(Platform& platform,
                                                          PollingBackend* backend) {
  // NO_AT_BRIDGE=1 keeps the bridge off, as it does for GTK.
  if (const char* off = std::getenv("NO_AT_BRIDGE"); off && std::strcmp(off, "1") == 0)
    return nullptr;
  // The session bus keeps the desktop's status, and finds the accessibility bus for the bridge
  // where the display does not name it: at-spi2-core's launcher leaves the root window's property
  // unset in a Wayland session, where the program runs on XWayland. Without a session bus, the
  // display's word is all there is.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::unique_ptr<AssistiveStatus> status = address ? AssistiveStatus::Ask(address) : nullptr;
  if (!status && !backend->DisplayNamesAccessibilityBus()) return nullptr;
  auto publisher = std::make_unique<BusPublisher>(platform, backend, std::move(status));
  publisher->Sync();  // starts at once what is not waiting for an answer
  return publisher;
}

}  // namespace platform
