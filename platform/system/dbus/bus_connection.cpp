#include "platform/system/dbus/bus_connection.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace platform::dbus {
namespace {

// The server's answer to the authentication is one short line ("OK <guid>").
constexpr size_t kMaxAuthLine = 256;
// What one Dispatch reads at most: a client flooding the connection cannot hold the loop.
constexpr size_t kReadPerDispatch = 64 * 1024;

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

std::unique_ptr<BusConnection> BusConnection::Connect(const std::string& address) {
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
  return std::make_unique<BusConnection>(fd, getuid());
}

BusConnection::BusConnection(int fd, uid_t uid) : fd_(fd) {
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  // Not written yet: the first calls join it, as the server reads past the authentication once
  // it has said OK.
  out_ = std::string(1, '\0') + "AUTH EXTERNAL " + HexOfDecimal(uid) + "\r\nBEGIN\r\n";
  out_ += EncodeMethodCall({.destination = "org.freedesktop.DBus",
                            .path = "/org/freedesktop/DBus",
                            .interface = "org.freedesktop.DBus",
                            .member = "Hello"},
                           NextSerial());
}

BusConnection::~BusConnection() { Close(); }

uint32_t BusConnection::Call(const MethodCall& call) {
  const uint32_t serial = NextSerial();
  Send(EncodeMethodCall(call, serial));
  return serial;
}

void BusConnection::Send(std::string_view bytes) {
  if (fd_ < 0) return;
  if (out_.size() + bytes.size() > kMaxUnsent) return Close();
  out_ += bytes;
  Flush();
}

void BusConnection::Flush() {
  while (fd_ >= 0 && !out_.empty()) {
    const ssize_t n = send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // the rest on POLLOUT
    if (n <= 0) return Close();
    out_.erase(0, size_t(n));
  }
}

void BusConnection::Prepare(std::vector<pollfd>* fds) const {
  if (fd_ >= 0) fds->push_back({fd_, short(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0});
}

void BusConnection::Dispatch(const std::vector<pollfd>& fds,
                             const std::function<void(const Message&)>& handle) {
  auto mine = std::find_if(fds.begin(), fds.end(), [&](const pollfd& p) { return p.fd == fd_; });
  if (fd_ < 0 || mine == fds.end()) return;
  const short revents = mine->revents;
  if (revents & POLLOUT) Flush();
  // A hang-up is found by the read that returns nothing, after what came before it.
  if (fd_ >= 0 && revents & (POLLIN | POLLHUP | POLLERR)) Read(handle);
  if (fd_ >= 0 && revents & POLLNVAL) Close();
}

void BusConnection::Read(const std::function<void(const Message&)>& handle) {
  char buffer[4096];
  size_t read = 0;
  while (fd_ >= 0 && read < kReadPerDispatch) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) return Close();
    read += size_t(n);
    in_.append(buffer, size_t(n));
    if (!authenticated_ && !TakeAuthReply()) return;
    // Whole messages are handled as they arrive, so at most one message is ever buffered.
    while (fd_ >= 0 && authenticated_) {
      std::optional<size_t> length = MessageLength(in_);
      if (!length) return Close();
      if (*length == 0) break;
      std::optional<Message> m = DecodeMessage(std::string_view(in_).substr(0, *length));
      if (!m) return Close();
      in_.erase(0, *length);
      handle(*m);
    }
  }
}

bool BusConnection::TakeAuthReply() {
  const size_t end = in_.find("\r\n");
  if (end == std::string::npos) {
    if (in_.size() > kMaxAuthLine) Close();
    return false;
  }
  if (in_.compare(0, 3, "OK ") != 0) {  // REJECTED, ERROR: the bus will not have us
    Close();
    return false;
  }
  in_.erase(0, end + 2);
  authenticated_ = true;
  return true;
}

void BusConnection::Close() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  in_.clear();
  out_.clear();
}

}  // namespace platform::dbus
