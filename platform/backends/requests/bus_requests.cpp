/*
 * Serves label requests that arrive as D-Bus method calls. Dispatch feeds each message from the
 * connection to Handle, which answers Ping and Introspect itself and passes the window's Request
 * to HandleRequest. HandleRequest keeps the caller in pending_ under a fresh token and hands the
 * request to deliver_; a later Answer or Forget finds the caller by that token and sends the reply
 * or an error. Erasing the entry before replying means a token answered twice replies only once.
 */
#include "platform/backends/requests/bus_requests.h"

#include <algorithm>
#include <charconv>

#include "platform/system/system.h"

namespace platform {
namespace {

constexpr char kIntrospectable[] = "org.freedesktop.DBus.Introspectable";
constexpr char kPeer[] = "org.freedesktop.DBus.Peer";
constexpr char kUnknownObject[] = "org.freedesktop.DBus.Error.UnknownObject";
constexpr char kUnknownMethod[] = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr char kInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr char kLimitsExceeded[] = "org.freedesktop.DBus.Error.LimitsExceeded";
constexpr uint32_t kDoNotQueue = 0x4;  // RequestName: fail rather than wait for the name

constexpr char kDocType[] =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n";

}  // namespace

std::unique_ptr<BusRequests> BusRequests::Offer(const std::string& address, std::string app_id,
                                                uint32_t pid, Deliver deliver) {
  std::unique_ptr<dbus::BusConnection> bus = dbus::BusConnection::Connect(address);
  if (!bus) return nullptr;
  return std::make_unique<BusRequests>(std::move(bus), std::move(app_id), pid, std::move(deliver));
}

BusRequests::BusRequests(std::unique_ptr<dbus::BusConnection> bus, std::string app_id, uint32_t pid,
                         Deliver deliver)
    : bus_(std::move(bus)), app_id_(std::move(app_id)), deliver_(std::move(deliver)) {
  // With app id "cn.x.App" and pid 42: the name is "cn.x.App.Instance42" and the root is
  // "/cn/x/App".
  name_ = app_id_ + ".Instance" + std::to_string(pid);
  root_ = "/" + app_id_;
  std::replace(root_.begin(), root_.end(), '.', '/');
  // When its reply comes through Dispatch it is not a method call, so Handle drops it.
  bus_->Call({.destination = "org.freedesktop.DBus",
              .path = "/org/freedesktop/DBus",
              .interface = "org.freedesktop.DBus",
              .member = "RequestName",
              .args = {name_},
              .uint_args = {kDoNotQueue}});
}

std::string BusRequests::WindowPath(uint32_t number) const {
  return root_ + "/window/" + std::to_string(number);
}

void BusRequests::RemoveWindow(WindowId id) {
  // Every number mapped to the window goes; next_number_ only grows, so no later window gets that
  // number.
  std::erase_if(windows_, [id](const auto& w) { return w.second == id; });
}

int BusRequests::Prepare(std::vector<pollfd>* fds) {
  bus_->Prepare(fds);
  // The bus adds its descriptors but sets no deadline of its own.
  return -1;
}

void BusRequests::Dispatch(const std::vector<pollfd>& fds) {
  bus_->Dispatch(fds, [this](const dbus::Message& m) { Handle(m); });
}

void BusRequests::Handle(const dbus::Message& m) {
  // The bus's replies to Hello and RequestName, its signals, and anyone's replies are not ours
  // to answer; neither is a call whose caller wants no answer.
  if (m.type != dbus::MessageType::kMethodCall || m.no_reply_expected) return;
  const Caller caller{m.sender, m.serial};
  // A call that names no interface matches on its member alone.
  auto is = [&](const char* interface, const char* member) {
    return m.member == member && (m.interface.empty() || m.interface == interface);
  };
  if (is(kPeer, "Ping")) return Reply(caller, "", "");
  if (is(kIntrospectable, "Introspect")) {
    std::string document = Introspection(m.path);
    if (document.empty()) return Refuse(caller, kUnknownObject, "no such object");
    return Reply(caller, "s", dbus::BodyOfString(document));
  }
  // The path is checked before the method, so an unknown path gets UnknownObject even when the
  // method is unknown as well.
  const WindowId* window = WindowAt(m.path);
  if (!window) return Refuse(caller, kUnknownObject, "no such window");
  if (!is((app_id_ + ".Window").c_str(), "Request"))
    return Refuse(caller, kUnknownMethod, "no such method");
  HandleRequest(m, *window);
}

const WindowId* BusRequests::WindowAt(std::string_view path) const {
  // The root, "/window/", and the number as WindowPath writes it (no sign, no leading zero).
  const std::string prefix = root_ + "/window/";
  // A path shorter than the prefix gives a shorter substring, so the comparison fails.
  if (path.substr(0, prefix.size()) != prefix) return nullptr;
  const std::string_view number = path.substr(prefix.size());
  uint32_t n = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), n);
  // An empty number fails in from_chars before number[0] is read. "/window/7x" fails the end
  // check, "/window/07" fails the leading-zero check, and too many digits give
  // result_out_of_range.
  if (error != std::errc() || end != number.data() + number.size() || number[0] == '0')
    return nullptr;
  auto it = windows_.find(n);
  return it == windows_.end() ? nullptr : &it->second;
}

void BusRequests::HandleRequest(const dbus::Message& m, WindowId id) {
  const Caller caller{m.sender, m.serial};
  if (m.signature != "iii")
    return Refuse(caller, kInvalidArgs, "a control's identifier and two integers (iii)");
  dbus::WireReader body(m.body, m.big_endian);
  // The three int32 values are read as unsigned and cast back, so the bits stay the same:
  // 0xFFFFFFFF arrives as -1.
  uint32_t control = 0, a = 0, b = 0;
  if (!body.U32(&control) || !body.U32(&a) || !body.U32(&b))
    return Refuse(caller, kInvalidArgs, "a control's identifier and two integers (iii)");
  // The limit is checked before a token is taken, so a refused call uses none.
  if (pending_.size() >= kMaxPending) {
    // One line, the first time: a client floods the program.
    if (refused_++ == 0)
      os::Diagnose("label requests come faster than they can be answered; the excess is refused");
    return Refuse(caller, kLimitsExceeded, "too many requests wait for their answer");
  }
  const uint32_t token = next_token_++;
  // The token is already pending while deliver_ runs; when deliver_ returns false the entry is
  // taken back and the caller gets InvalidArgs instead.
  pending_[token] = caller;
  if (!deliver_(id, int32_t(control), int32_t(a), int32_t(b), token)) {
    pending_.erase(token);
    Refuse(caller, kInvalidArgs, "the window has no such control");
  }
}

void BusRequests::Answer(uint32_t token, int32_t answer) {
  auto it = pending_.find(token);
  // A token that is unknown, or has already been answered or forgotten, is ignored.
  if (it == pending_.end()) return;
  const Caller caller = it->second;
  pending_.erase(it);
  Reply(caller, "i", dbus::BodyOfInt32(answer));
}

void BusRequests::Forget(uint32_t token) {
  auto it = pending_.find(token);
  if (it == pending_.end()) return;
  const Caller caller = it->second;
  pending_.erase(it);
  Refuse(caller, kUnknownObject, "the window was closed before it could answer");
}

void BusRequests::Reply(const Caller& to, std::string signature, std::string body) {
  bus_->Send(dbus::EncodeReply({.destination = to.sender,
                                .reply_serial = to.serial,
                                .signature = std::move(signature),
                                .body = std::move(body)},
                               bus_->NextSerial()));
}

// The reason goes back as a single string, the body of the error reply.
void BusRequests::Refuse(const Caller& to, const char* error, std::string_view why) {
  bus_->Send(dbus::EncodeReply({.destination = to.sender,
                                .reply_serial = to.serial,
                                .error_name = error,
                                .signature = "s",
                                .body = dbus::BodyOfString(why)},
                               bus_->NextSerial()));
}

// A node is one of three kinds: the window node lists the window numbers, a window's node
// describes its two interfaces, and an ancestor of the window node names its next step.
std::string BusRequests::Introspection(std::string_view path) const {
  std::string doc = kDocType + std::string("<node>\n");
  auto child = [&](std::string_view name) {
    doc += " <node name=\"" + std::string(name) + "\"/>\n";
  };
  const std::string windows = root_ + "/window";
  if (path == windows) {
    for (const auto& w : windows_) child(std::to_string(w.first));
  } else if (path.substr(0, windows.size() + 1) == windows + "/") {
    // A path under the window node that names no window yields no document, which Handle turns
    // into UnknownObject.
    if (!WindowAt(path)) return "";
    doc += " <interface name=\"" + app_id_ +
           ".Window\">\n"
           "  <method name=\"Request\">\n"
           "   <arg name=\"control\" type=\"i\" direction=\"in\"/>\n"
           "   <arg name=\"a\" type=\"i\" direction=\"in\"/>\n"
           "   <arg name=\"b\" type=\"i\" direction=\"in\"/>\n"
           "   <arg name=\"answer\" type=\"i\" direction=\"out\"/>\n"
           "  </method>\n"
           " </interface>\n"
           " <interface name=\"" +
           std::string(kIntrospectable) +
           "\">\n"
           "  <method name=\"Introspect\">\n"
           "   <arg name=\"xml_data\" type=\"s\" direction=\"out\"/>\n"
           "  </method>\n"
           " </interface>\n";
  } else {
    // The nodes on the way to the windows: "/", "/cn", ... the root, then "window".
    const std::string_view to = path == "/" ? std::string_view() : path;
    // With windows "/cn/x/App/window": "/" names "cn", "/cn/x" names "App" and "/cn/x/App" names
    // "window". "/cn/" fails because windows[4] is 'x', and a path longer than windows fails the
    // compare.
    if (windows.compare(0, to.size(), to) != 0 || windows[to.size()] != '/') return "";
    const size_t next_end = windows.find('/', to.size() + 1);
    child(std::string_view(windows).substr(to.size() + 1, next_end - to.size() - 1));
  }
  return doc + "</node>\n";
}

}  // namespace platform
