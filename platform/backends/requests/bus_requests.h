// Label requests over the session bus, for a display that passes no messages between clients
// (Wayland). Each running program owns the name APP_ID.Instance<PID>; each window that takes
// requests is the object /APP/ID/window/<N> (N counts the windows in the order they were made,
// from 1: the main window's is 1), whose
// method APP_ID.Window.Request(i control, i a, i b) -> (i answer) is the display's request:
// the control's identifier and the two integers in, the label's answer out. Nodes introspect,
// as tools that browse the bus expect.
//
// Every caller is another process: at most kMaxPending requests wait for their answer, the
// excess is refused with LimitsExceeded (counted once), and anything malformed gets an error
// rather than an answer.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/window_id.h"
#include "platform/system/dbus/bus_connection.h"
#include "platform/system/poll_source.h"

namespace platform {

class BusRequests final : public os::PollSource {
 public:
  static constexpr size_t kMaxPending = 256;  // as on the X11 display
  // A request for a window: false when it names no control (nobody will answer).
  using Deliver =
      std::function<bool(WindowId top, int32_t control, int32_t a, int32_t b, uint32_t token)>;

  // On the session bus at `address`; nothing when it cannot be reached.
  static std::unique_ptr<BusRequests> Offer(const std::string& address, std::string app_id,
                                            uint32_t pid, Deliver deliver);
  BusRequests(std::unique_ptr<dbus::BusConnection> bus, std::string app_id, uint32_t pid,
              Deliver deliver);

  // The windows that take requests, each numbered as it comes (numbers are not used again).
  void AddWindow(WindowId id) { windows_[next_number_++] = id; }
  void RemoveWindow(WindowId id);
  void Answer(uint32_t token, int32_t answer);
  // A request whose window went before it was handled: its caller hears so.
  void Forget(uint32_t token);

  const std::string& name() const { return name_; }
  // The object of the window numbered `number`.
  std::string WindowPath(uint32_t number) const;

  int Prepare(std::vector<pollfd>* fds) override;
  void Dispatch(const std::vector<pollfd>& fds) override;

 private:
  struct Caller {
    std::string sender;
    uint32_t serial = 0;
  };
  void Handle(const dbus::Message& m);
  void HandleRequest(const dbus::Message& m, WindowId id);
  // The window whose object `path` is; nothing when it names none.
  const WindowId* WindowAt(std::string_view path) const;
  // The introspection document of `path`; empty when no such node exists.
  std::string Introspection(std::string_view path) const;
  void Reply(const Caller& to, std::string signature, std::string body);
  void Refuse(const Caller& to, const char* error, std::string_view why);

  std::unique_ptr<dbus::BusConnection> bus_;
  std::string app_id_, name_, root_;  // root_: the app id as a path
  Deliver deliver_;
  std::map<uint32_t, WindowId> windows_;  // by number
  uint32_t next_number_ = 1;
  std::map<uint32_t, Caller> pending_;
  uint32_t next_token_ = 1;
  size_t refused_ = 0;
};

}  // namespace platform
