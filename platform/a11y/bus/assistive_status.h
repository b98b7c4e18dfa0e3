// Whether the desktop wants applications' accessible trees: org.a11y.Status on the session bus
// (IsEnabled, ScreenReaderEnabled), which at-spi2-core's bus launcher keeps and a screen reader
// sets as it starts. Most desktops run the accessibility bus whether or not anyone listens; asking
// first spares every other user the bridge's libraries and its start. The status is watched for as
// long as the answer is no, so that a screen reader started later still finds the program.
//
// Asked without blocking: the connection, the authentication and the questions go out in one
// write, and the answers are read as the event loop finds them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/dbus/bus_connection.h"
#include "platform/system/poll_source.h"

namespace platform {

class AssistiveStatus final : public os::PollSource {
 public:
  enum class Answer {
    kWaiting,  // asked, no answer yet
    kNo,       // nobody asks for accessible trees (watched for a change)
    kYes,      // somebody does
    kUnknown,  // the bus could not say: no status service, a broken connection, no answer in time
  };
  // How long an answer may take before it counts as unknown.
  static constexpr std::chrono::milliseconds kAnswerWait{1000};

  // Connects to the bus at `address` (DBUS_SESSION_BUS_ADDRESS's form) and asks. Nothing when the
  // address names no Unix socket that takes a connection.
  static std::unique_ptr<AssistiveStatus> Ask(const std::string& address);
  // Asks over a connected stream socket (which it then owns), authenticating as `uid`.
  static std::unique_ptr<AssistiveStatus> AskOver(int fd, uid_t uid);
  ~AssistiveStatus() override;

  Answer answer() const { return answer_; }

  int Prepare(std::vector<pollfd>* fds) override;
  void Dispatch(const std::vector<pollfd>& fds) override;

 private:
  explicit AssistiveStatus(std::unique_ptr<dbus::BusConnection> bus);
  void AskStatus();
  void Handle(const dbus::Message& m);
  void Settle(Answer answer);  // stops listening unless the answer is no

  std::unique_ptr<dbus::BusConnection> bus_;
  Answer answer_ = Answer::kWaiting;
  std::chrono::steady_clock::time_point deadline_;
  uint32_t status_serial_ = 0;  // the serial of the question whose answer is awaited
  std::string status_service_;  // the unique name that answered: only its signals count
  std::map<std::string, bool> enabled_;
};

}  // namespace platform
