/*
 * Asks a running instance over the session bus to answer a control's request, and prints the
 * outcome. AskOverBus connects to the address in DBUS_SESSION_BUS_ADDRESS. It names the instance
 * by its bus name (the app id, ".Instance" and the PID argument) and the window by an object path
 * built from N. It sends one or more method calls and keeps each call's serial. AwaitReplies then
 * polls the connection until every serial has had a reply or two seconds have passed, and hands
 * each reply to a printer: PrintAnswer for the real request, PrintError for the malformed set.
 */
#include "tools/request_client_bus.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/dbus/bus_connection.h"

namespace {

namespace dbus = platform::dbus;

constexpr char kAppId[] = "cn.lanshaji.Gifts";
constexpr std::chrono::milliseconds kWait{2000};

std::string ObjectOf(const char* window) {
  return std::string("/cn/lanshaji/Gifts/window/") + window;
}

// Waits for the replies to `serials`, in order of arrival; each printed through `print`.
// False when one did not come within kWait.
bool AwaitReplies(dbus::BusConnection& bus, std::vector<uint32_t> serials,
                  void (*print)(const dbus::Message&)) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!serials.empty() && bus.open()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The deadline is shared by all the serials, so the two seconds bound the whole wait, not each
    // reply.
    if (left.count() <= 0) return false;
    std::vector<pollfd> fds;
    bus.Prepare(&fds);
    poll(fds.data(), nfds_t(fds.size()), int(left.count()));
    bus.Dispatch(fds, [&](const dbus::Message& m) {
      for (auto it = serials.begin(); it != serials.end(); ++it) {
        // A method call that happens to carry a matching reply serial is skipped, so only returns
        // and errors end a wait. A reply's serial is erased when it is printed, so a second reply
        // with the same serial is not printed.
        if (m.reply_serial != *it || m.type == dbus::MessageType::kMethodCall) continue;
        serials.erase(it);
        print(m);
        return;
      }
    });
  }
  // Also false when the bus closed while replies were still owed.
  return serials.empty();
}

void PrintAnswer(const dbus::Message& m) {
  dbus::WireReader body(m.body, m.big_endian);
  uint32_t answer = 0;
  // Anything but a return with signature "i" counts as a refusal, and the error's first string, if
  // any, is printed as the reason.
  if (m.type == dbus::MessageType::kMethodReturn && m.signature == "i" && body.U32(&answer)) {
    std::printf("%d\n", int32_t(answer));
  } else {
    std::string why;
    body.String(&why);
    std::fprintf(stderr, "refused: %s (%s)\n", why.c_str(), m.error_name.c_str());
  }
}

void PrintError(const dbus::Message& m) {
  // A malformed call that was answered normally prints "(answered)", so a test can tell it was not
  // refused.
  std::printf("%s\n", m.type == dbus::MessageType::kError ? m.error_name.c_str() : "(answered)");
}

}  // namespace

int AskOverBus(int argc, char** argv) {
  const bool malformed = std::string_view(argv[1]) == "--bus-malformed";
  if ((malformed && argc != 4) || (!malformed && argc != 7)) {
    std::fprintf(stderr, "usage: %s --bus PID N CONTROL A B | --bus-malformed PID N\n", argv[0]);
    return 1;
  }
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::unique_ptr<dbus::BusConnection> bus =
      address ? dbus::BusConnection::Connect(address) : nullptr;
  if (!bus) {
    std::fprintf(stderr, "%s: cannot reach the session bus\n", argv[0]);
    return 1;
  }
  const std::string name = std::string(kAppId) + ".Instance" + argv[2];
  const std::string path = ObjectOf(argv[3]);
  std::vector<uint32_t> serials;
  auto send = [&](const std::string& to, const char* member, std::vector<int32_t> numbers,
                  std::vector<uint32_t> unsigned_numbers = {}) {
    // Serials are kept in the order the calls were sent, but replies are printed in the order they
    // arrive.
    serials.push_back(bus->Call({.destination = name,
                                 .path = to,
                                 .interface = std::string(kAppId) + ".Window",
                                 .member = member,
                                 .uint_args = std::move(unsigned_numbers),
                                 .int_args = std::move(numbers)}));
  };
  if (malformed) {
    send(path, "Request", {}, {140, 1, 2});       // unsigned, not integers
    send(path, "Request", {140, 1});              // one integer short
    send(path, "Request", {999999, 1, 2});        // no such control
    send(path, "Answer", {140, 1, 2});            // no such method
    send(ObjectOf("0"), "Request", {140, 1, 2});  // no such window
    send(ObjectOf("99"), "Request", {140, 1, 2});
    send(path + "/1", "Request", {140, 1, 2});
    // Exits 2 when any of the seven calls got no reply within the wait.
    return AwaitReplies(*bus, serials, PrintError) ? 0 : 2;
  }
  send(path, "Request",
       {int32_t(std::strtol(argv[4], nullptr, 0)), int32_t(std::strtol(argv[5], nullptr, 0)),
        int32_t(std::strtol(argv[6], nullptr, 0))});
  if (AwaitReplies(*bus, serials, PrintAnswer)) return 0;
  std::fprintf(stderr, "%s: no answer\n", argv[0]);
  return 2;
}
