// Anything the session bus may send once it has accepted the program: the status follows it or
// gives up on the connection, and label requests are answered or refused, never reading beyond
// what arrived or holding more than a message.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/a11y/bus/assistive_status.h"
#include "platform/backends/requests/bus_requests.h"
#include "platform/system/dbus/dbus_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The messages one by one, as the status reads them.
  std::string_view rest = input;
  while (std::optional<size_t> n = platform::dbus::MessageLength(rest)) {
    if (*n == 0) break;
    if (auto m = platform::dbus::DecodeMessage(rest.substr(0, *n))) {
      platform::dbus::WireReader body(m->body, m->big_endian);
      std::map<std::string, bool> bools;
      if (m->signature.substr(0, 1) == "s") body.String(nullptr);
      platform::dbus::ReadBoolProperties(body, &bools);
    }
    rest.remove_prefix(*n);
  }
  // And through the connections, after the authentication: the status's, and the requests'
  // (each request answered at once, every other one left waiting).
  const std::string bytes = "OK 0123456789abcdef0123456789abcdef\r\n" + std::string(input);
  for (int reader = 0; reader < 2; ++reader) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
    std::unique_ptr<platform::os::PollSource> source;
    platform::BusRequests* requests = nullptr;
    if (reader == 0) {
      source = platform::AssistiveStatus::AskOver(pair[1], 1000);
    } else {
      auto r = std::make_unique<platform::BusRequests>(
          std::make_unique<platform::dbus::BusConnection>(pair[1], 1000), "cn.lanshaji.Gifts", 1,
          [&requests](platform::WindowId, int32_t control, int32_t, int32_t, uint32_t token) {
            if (token % 2) requests->Answer(token, control);
            return true;
          });
      r->AddWindow(1);
      requests = r.get();
      source = std::move(r);
    }
    if (send(pair[0], bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size())) {
      std::vector<pollfd> fds;
      source->Prepare(&fds);
      poll(fds.data(), fds.size(), 0);
      source->Dispatch(fds);
    }
    close(pair[0]);
  }
  return 0;
}
