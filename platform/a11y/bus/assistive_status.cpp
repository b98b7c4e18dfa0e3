#include "platform/a11y/bus/assistive_status.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/a11y/bus/dbus_wire.h"

namespace platform {
namespace {

constexpr const char* kStatusService = "org.a11y.Bus";
constexpr const char* kStatusPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// The server's answer to the authentication is one short line ("OK <guid>").
constexpr size_t kMaxAuthLine = 256;
// What one Dispatch reads at most: a client flooding the connection cannot hold the loop.
constexpr size_t kReadPerDispatch = 64 * 1024;

dbus::MethodCall BusCall(const char* member, std::vector<std::string> args) {
  return {.destination = "org.freedesktop.DBus",
          .path = "/org/freedesktop/DBus",
          .interface = "org.freedesktop.DBus",
          .member = member,
          .args = std::move(args)};
}

// EXTERNAL authentication names the user by the hex digits of the decimal user id.
std::string HexOfDecimal(uid_t uid) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (char c : std::to_string(uid)) {
    hex += kHex[uint8_t(c) >> 4];
    hex += kHex[uint8_t(c) & 15];
  }
  return hex;
}

// Undoes an address value's %XX escapes; nothing when one is broken.
std::optional<std::string> Unescaped(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out += value[i];
      continue;
    }
    if (i + 2 >= value.size()) return std::nullopt;
    auto digit = [](char c) {
      return c >= '0' && c <= '9'   ? c - '0'
             : c >= 'a' && c <= 'f' ? c - 'a' + 10
             : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                    : -1;
    };
    const int hi = digit(value[i + 1]), lo = digit(value[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += char(hi * 16 + lo);
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<sockaddr_un> UnixSocketOfBusAddress(const std::string& address, socklen_t* length) {
  std::string_view rest = address;
  while (!rest.empty()) {
    const size_t end = std::min(rest.find(';'), rest.size());
    std::string_view entry = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (entry.substr(0, 5) != "unix:") continue;
    entry.remove_prefix(5);
    while (!entry.empty()) {
      const size_t comma = std::min(entry.find(','), entry.size());
      std::string_view pair = entry.substr(0, comma);
      entry.remove_prefix(std::min(comma + 1, entry.size()));
      const size_t eq = pair.find('=');
      if (eq == std::string_view::npos) continue;
      const std::string_view key = pair.substr(0, eq);
      if (key != "path" && key != "abstract") continue;
      std::optional<std::string> value = Unescaped(pair.substr(eq + 1));
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      // An abstract name starts with a NUL byte and has no terminating one.
      const size_t offset = key == "abstract" ? 1 : 0;
      if (!value || value->empty() || value->size() + offset >= sizeof a.sun_path) break;
      std::memcpy(a.sun_path + offset, value->data(), value->size());
      *length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + value->size() +
                          (key == "path" ? 1 : 0));
      return a;
    }
  }
  return std::nullopt;
}

std::unique_ptr<AssistiveStatus> AssistiveStatus::Ask(const std::string& address) {
  socklen_t length = 0;
  std::optional<sockaddr_un> a = UnixSocketOfBusAddress(address, &length);
  if (!a) return nullptr;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  // A local socket connects at once or not at all (a full backlog is not waited for).
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*a), length) != 0) {
    close(fd);
    return nullptr;
  }
  return AskOver(fd, getuid());
}

std::unique_ptr<AssistiveStatus> AssistiveStatus::AskOver(int fd, uid_t uid) {
  return std::unique_ptr<AssistiveStatus>(new AssistiveStatus(fd, uid));
}

AssistiveStatus::AssistiveStatus(int fd, uid_t uid)
    : fd_(fd), deadline_(std::chrono::steady_clock::now() + kAnswerWait) {
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  // All in one write: the server reads past the authentication once it has said OK.
  std::string hello = std::string(1, '\0') + "AUTH EXTERNAL " + HexOfDecimal(uid) + "\r\nBEGIN\r\n";
  hello += dbus::EncodeMethodCall(BusCall("Hello", {}), next_serial_++);
  const std::string rule = std::string("type='signal',interface='") + kProperties +
                           "',member='PropertiesChanged',path='" + kStatusPath + "',arg0='" +
                           kStatusInterface + "'";
  hello += dbus::EncodeMethodCall(BusCall("AddMatch", {rule}), next_serial_++);
  out_ = std::move(hello);
  AskStatus();
}

AssistiveStatus::~AssistiveStatus() {
  if (fd_ >= 0) close(fd_);
}

void AssistiveStatus::AskStatus() {
  status_serial_ = next_serial_++;
  // Not started for the question: without a launcher running there is no bus to publish on.
  Send(dbus::EncodeMethodCall({.destination = kStatusService,
                               .path = kStatusPath,
                               .interface = kProperties,
                               .member = "GetAll",
                               .args = {kStatusInterface},
                               .no_auto_start = true},
                              status_serial_));
}

void AssistiveStatus::Send(const std::string& bytes) {
  out_ += bytes;
  Flush();
}

void AssistiveStatus::Flush() {
  while (fd_ >= 0 && !out_.empty()) {
    const ssize_t n = send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // the rest on POLLOUT
    if (n <= 0) return Lost();
    out_.erase(0, size_t(n));
  }
}

int AssistiveStatus::Prepare(std::vector<pollfd>* fds) {
  if (fd_ < 0) return -1;
  fds->push_back({fd_, short(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0});
  if (answer_ != Answer::kWaiting) return -1;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
  return int(std::max<long long>(0, left.count()));
}

void AssistiveStatus::Dispatch(const std::vector<pollfd>& fds) {
  auto mine = std::find_if(fds.begin(), fds.end(), [&](const pollfd& p) { return p.fd == fd_; });
  if (fd_ >= 0 && mine != fds.end()) {
    if (mine->revents & POLLOUT) Flush();
    // A hang-up is found by the read that returns nothing, after what came before it.
    if (fd_ >= 0 && mine->revents & (POLLIN | POLLHUP | POLLERR)) Read();
    if (fd_ >= 0 && mine->revents & POLLNVAL) Lost();
  }
  if (answer_ == Answer::kWaiting && std::chrono::steady_clock::now() >= deadline_) {
    Settle(Answer::kUnknown);
  }
}

void AssistiveStatus::Read() {
  char buffer[4096];
  size_t read = 0;
  while (fd_ >= 0 && read < kReadPerDispatch) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) return Lost();
    read += size_t(n);
    in_.append(buffer, size_t(n));
    if (!authenticated_ && !TakeAuthReply()) return;
    // Whole messages are handled as they arrive, so at most one message is ever buffered.
    while (fd_ >= 0 && authenticated_) {
      std::optional<size_t> length = dbus::MessageLength(in_);
      if (!length) return Lost();
      if (*length == 0) break;
      Handle(std::string_view(in_).substr(0, *length));
      in_.erase(0, *length);
    }
  }
}

bool AssistiveStatus::TakeAuthReply() {
  const size_t end = in_.find("\r\n");
  if (end == std::string::npos) {
    if (in_.size() > kMaxAuthLine) Lost();
    return false;
  }
  if (in_.compare(0, 3, "OK ") != 0) {  // REJECTED, ERROR: the bus will not have us
    Lost();
    return false;
  }
  in_.erase(0, end + 2);
  authenticated_ = true;
  return true;
}

void AssistiveStatus::Handle(std::string_view bytes) {
  std::optional<dbus::Message> m = dbus::DecodeMessage(bytes);
  if (!m) return Lost();
  dbus::WireReader body(m->body, m->big_endian);
  std::map<std::string, bool> status;
  if (m->reply_serial != 0 && m->reply_serial == status_serial_) {
    status_serial_ = 0;
    if (m->type == dbus::MessageType::kError || m->signature != "a{sv}" ||
        !dbus::ReadBoolProperties(body, &status)) {
      // No status service (it is not started for the question), or an answer that says nothing.
      if (answer_ == Answer::kWaiting) Settle(Answer::kUnknown);
      return;
    }
    status_service_ = m->sender;
  } else if (m->type == dbus::MessageType::kSignal && m->member == "PropertiesChanged" &&
             m->interface == kProperties && m->path == kStatusPath && m->signature == "sa{sv}as" &&
             !status_service_.empty() && m->sender == status_service_) {
    std::string interface;
    if (!body.String(&interface) || interface != kStatusInterface) return;
    uint32_t invalidated = 0;
    if (!dbus::ReadBoolProperties(body, &status) || !body.U32(&invalidated)) return;
    // Named without their values: asked again.
    if (invalidated != 0 && status_serial_ == 0) AskStatus();
  } else {
    return;  // the bus's own replies and signals, or anything another client sends
  }
  for (const char* name : {"IsEnabled", "ScreenReaderEnabled"}) {
    if (auto it = status.find(name); it != status.end()) enabled_[name] = it->second;
  }
  const bool yes = std::any_of(enabled_.begin(), enabled_.end(), [](auto& e) { return e.second; });
  Settle(yes ? Answer::kYes : Answer::kNo);
}

void AssistiveStatus::Settle(Answer answer) {
  answer_ = answer;
  if (answer != Answer::kNo) Close();
}

void AssistiveStatus::Lost() {
  if (answer_ == Answer::kWaiting) answer_ = Answer::kUnknown;
  Close();
}

void AssistiveStatus::Close() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  in_.clear();
  out_.clear();
}

}  // namespace platform
