// A connection to a message bus that never blocks: the authentication and what is sent go out as
// the socket takes them, and what comes in is read in bounded amounts and handed on one whole
// message at a time. Whatever the other side sends, at most one message is buffered in and
// kMaxUnsent bytes out.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <sys/un.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/dbus/dbus_wire.h"

namespace platform::dbus {

class BusConnection {
 public:
  // Far above what the program ever has waiting (answers of a few dozen bytes): a bus that stops
  // reading loses the connection rather than the program's memory.
  static constexpr size_t kMaxUnsent = 1024 * 1024;

  // Connects to the bus at `address` (DBUS_SESSION_BUS_ADDRESS's form). Nothing when the address
  // names no Unix socket that takes a connection.
  static std::unique_ptr<BusConnection> Connect(const std::string& address);
  // Over a connected stream socket, owned from now on, authenticating as `uid`. The bus's Hello
  // is the first call (serial 1); the next ones go out in the same write.
  BusConnection(int fd, uid_t uid);
  ~BusConnection();
  BusConnection(const BusConnection&) = delete;
  BusConnection& operator=(const BusConnection&) = delete;

  bool open() const { return fd_ >= 0; }
  uint32_t NextSerial() { return next_serial_++; }
  // A call; its serial, which the answer cites.
  uint32_t Call(const MethodCall& call);
  void Send(std::string_view bytes);

  // Its descriptor, for the wait.
  void Prepare(std::vector<pollfd>* fds) const;
  // What the wait found: each whole message that came is handed to `handle` (which may send).
  // A broken or closed connection, or a bus that breaks the protocol, closes it.
  void Dispatch(const std::vector<pollfd>& fds, const std::function<void(const Message&)>& handle);
  void Close();

 private:
  void Flush();
  void Read(const std::function<void(const Message&)>& handle);
  bool TakeAuthReply();

  int fd_ = -1;
  bool authenticated_ = false;
  uint32_t next_serial_ = 1;
  std::string in_, out_;
};

// The socket an address names: its first "unix:" entry with a path= or abstract= key.
std::optional<sockaddr_un> UnixSocketOfBusAddress(const std::string& address, socklen_t* length);

}  // namespace platform::dbus
