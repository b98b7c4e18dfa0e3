// Label requests over the session bus, with a socket pair standing in for the bus: what a caller
// gets for each request, whatever it sends, and how many may wait for their answer.
#include "platform/backends/requests/bus_requests.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

namespace dbus = platform::dbus;
using platform::BusRequests;

// Each test starts with a BusRequests already authenticated over one end of a socket pair, with
// its name requested and window 7 added. The test plays the bus on the other end, writing calls in
// and reading what was sent back. Every request passed on to the label is recorded in delivered_.
class BusRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // bus_ is the test's own end and is closed in TearDown; pair[1] goes to the BusConnection.
    bus_ = pair[0];
    // The delivery callback returns true only for control 140, the one control these tests treat
    // as existing.
    requests_ = std::make_unique<BusRequests>(
        std::make_unique<dbus::BusConnection>(pair[1], 1000), "cn.lanshaji.Gifts", 4321,
        [this](platform::WindowId top, int32_t control, int32_t a, int32_t b, uint32_t token) {
          delivered_.push_back({top, control, a, b, token});
          return control == 140;
        });
    // Windows take path numbers in the order they are added, starting at 1: window 7 is reached at
    // .../window/1, and the 9 added later in the introspection test at .../window/2.
    requests_->AddWindow(7);
    // This is the server's answer to authentication, with a 32-hex-digit id. After one turn the
    // connection must have sent BEGIN, then Hello, then RequestName, and nothing else.
    BusSays("OK 0123456789abcdef0123456789abcdef\r\n");
    Turn();
    ASSERT_EQ(Members(Sent()), (std::vector<std::string>{"Hello", "RequestName"}));
  }
  void TearDown() override { close(bus_); }

  struct Delivered {
    platform::WindowId top;
    int32_t control, a, b;
    uint32_t token;
  };
  void BusSays(const std::string& bytes) {
    ASSERT_EQ(send(bus_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  // One pass of the program's loop. The poll timeout of 0 means a turn never blocks, so whatever
  // the test wants handled must already be written before Turn.
  void Turn() {
    std::vector<pollfd> fds;
    requests_->Prepare(&fds);
    poll(fds.data(), fds.size(), 0);
    requests_->Dispatch(fds);
  }
  // Drains everything waiting without blocking, so each call sees only what was sent since the
  // last one. That is why Replies() is empty at the first check and then holds just "10 = 0".
  std::string Sent() {
    std::string all;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(bus_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) all.append(buffer, size_t(n));
    return all;
  }
  // The messages in `bytes` (past the authentication, if it is there).
  static std::vector<dbus::Message> Messages(std::string_view bytes) {
    // 7 is the length of "BEGIN\r\n".
    if (size_t begin = bytes.find("BEGIN\r\n"); begin != std::string_view::npos)
      bytes.remove_prefix(begin + 7);
    std::vector<dbus::Message> out;
    while (!bytes.empty()) {
      std::optional<size_t> n = dbus::MessageLength(bytes);
      // Stops at an incomplete or undecodable message. A length of 0 would otherwise never advance
      // the loop.
      if (!n || *n == 0) break;
      std::optional<dbus::Message> m = dbus::DecodeMessage(bytes.substr(0, *n));
      if (!m) break;
      out.push_back(*m);
      bytes.remove_prefix(*n);
    }
    return out;
  }
  static std::vector<std::string> Members(std::string_view bytes) {
    std::vector<std::string> out;
    for (const dbus::Message& m : Messages(bytes)) out.push_back(m.member);
    return out;
  }
  // A call from ":1.9", serial `serial`.
  void Call(uint32_t serial, const std::string& path, const std::string& member,
            std::vector<int32_t> numbers,
            const std::string& interface = "cn.lanshaji.Gifts.Window") {
    // The serial given here comes back as reply_serial, which is how Replies() ties each answer to
    // its call.
    std::string call = dbus::EncodeMethodCall({.destination = "cn.lanshaji.Gifts.Instance4321",
                                               .path = path,
                                               .interface = interface,
                                               .member = member,
                                               .int_args = std::move(numbers)},
                                              serial);
    BusSays(call);
  }
  // What each reply said, in order: the answer, or the error's name.
  std::vector<std::string> Replies() {
    std::vector<std::string> out;
    for (const dbus::Message& m : Messages(Sent())) {
      dbus::WireReader body(m.body, m.big_endian);
      uint32_t answer = 0;
      // The formats are: "serial errorname" for an error, "serial = n" for a single int32,
      // otherwise "serial signature". The Peer Ping's empty reply therefore reads "18 " with a
      // trailing space.
      if (m.type == dbus::MessageType::kError) {
        out.push_back(std::to_string(m.reply_serial) + " " + m.error_name);
      } else if (m.signature == "i" && body.U32(&answer)) {
        // The body is read unsigned, so it is cast back to int32 to show negative answers as such.
        out.push_back(std::to_string(m.reply_serial) + " = " + std::to_string(int32_t(answer)));
      } else {
        out.push_back(std::to_string(m.reply_serial) + " " + m.signature);
      }
    }
    return out;
  }

  int bus_ = -1;
  std::unique_ptr<BusRequests> requests_;
  std::vector<Delivered> delivered_;
};

TEST_F(BusRequestsTest, ARequestIsDeliveredAndAnsweredAndEveryFaultRefused) {
  const std::string window = "/cn/lanshaji/Gifts/window/1";
  Call(10, window, "Request", {140, 5, -6});
  Turn();
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].top, 7u);
  EXPECT_EQ(delivered_[0].a, 5);
  EXPECT_EQ(delivered_[0].b, -6);
  EXPECT_TRUE(Replies().empty()) << "answered before the label did";
  // A second Answer on the same token sends nothing, so only one reply for serial 10 appears.
  requests_->Answer(delivered_[0].token, 0);
  requests_->Answer(delivered_[0].token, 1);  // once only
  EXPECT_EQ(Replies(), (std::vector<std::string>{"10 = 0"}));

  Call(11, window, "Request", {999, 5, 6});                         // no such control
  Call(12, window, "Request", {140, 5});                            // an integer short
  Call(13, window, "Answer", {140, 5, 6});                          // no such method
  Call(14, "/cn/lanshaji/Gifts/window/2", "Request", {140, 5, 6});  // no such window
  // A leading zero or an empty index names no window, even though "01" would parse to 1.
  Call(15, "/cn/lanshaji/Gifts/window/01", "Request", {140, 5, 6});
  Call(16, "/cn/lanshaji/Gifts/window/", "Request", {140, 5, 6});
  Call(17, window, "Request", {140, 5, 6}, "org.example.Other");  // another interface
  Call(18, window, "Ping", {}, "org.freedesktop.DBus.Peer");
  Turn();
  EXPECT_EQ(Replies(), (std::vector<std::string>{
                           "11 org.freedesktop.DBus.Error.InvalidArgs",
                           "12 org.freedesktop.DBus.Error.InvalidArgs",
                           "13 org.freedesktop.DBus.Error.UnknownMethod",
                           "14 org.freedesktop.DBus.Error.UnknownObject",
                           "15 org.freedesktop.DBus.Error.UnknownObject",
                           "16 org.freedesktop.DBus.Error.UnknownObject",
                           "17 org.freedesktop.DBus.Error.UnknownMethod",
                           "18 ",
                       }));

  // A request whose window goes before it is handled is refused, not left without an answer;
  // the window's number then names nothing.
  Call(19, window, "Request", {140, 5, 6});
  Turn();
  // Request 19 has been delivered but not answered when its window goes. The removal itself
  // answers 19 with UnknownObject, and Forget then drops the token.
  requests_->RemoveWindow(7);
  requests_->Forget(delivered_.back().token);
  Call(20, window, "Request", {140, 5, 6});
  Turn();
  EXPECT_EQ(Replies(), (std::vector<std::string>{"19 org.freedesktop.DBus.Error.UnknownObject",
                                                 "20 org.freedesktop.DBus.Error.UnknownObject"}));
}

TEST_F(BusRequestsTest, AFloodWaitsNoFurtherThanTheBound) {
  // None of these requests is answered, so the first kMaxPending stay pending. Each of the 40
  // after them is refused with LimitsExceeded rather than delivered.
  const size_t flood = BusRequests::kMaxPending + 40;
  std::vector<std::string> replies;
  for (uint32_t i = 0; i < flood; ++i) {
    Call(100 + i, "/cn/lanshaji/Gifts/window/1", "Request", {140, 1, 2});
    // A turn now and then, as the socket holds only so many.
    if (i % 16 == 15 || i == flood - 1) {
      Turn();
      for (std::string& r : Replies()) replies.push_back(std::move(r));
    }
  }
  EXPECT_EQ(delivered_.size(), BusRequests::kMaxPending);
  ASSERT_EQ(replies.size(), flood - BusRequests::kMaxPending);
  EXPECT_EQ(replies.back(),
            std::to_string(100 + flood - 1) + " org.freedesktop.DBus.Error.LimitsExceeded");
  // An answer makes room for one more.
  requests_->Answer(delivered_.front().token, 0);
  Call(9999, "/cn/lanshaji/Gifts/window/1", "Request", {140, 1, 2});
  Turn();
  EXPECT_EQ(delivered_.size(), BusRequests::kMaxPending + 1);
}

TEST_F(BusRequestsTest, TheTreeIntrospectsDownToEachWindow) {
  // Window 9 becomes .../window/2, so the window node must list both 1 and 2.
  requests_->AddWindow(9);
  struct Case {
    const char* path;
    const char* holds;  // nullptr: no such object
  };
  const Case cases[] = {
      {"/", "<node name=\"cn\"/>"},
      {"/cn/lanshaji", "<node name=\"Gifts\"/>"},
      {"/cn/lanshaji/Gifts", "<node name=\"window\"/>"},
      {"/cn/lanshaji/Gifts/window", "<node name=\"1\"/>\n <node name=\"2\"/>"},
      {"/cn/lanshaji/Gifts/window/2", "<interface name=\"cn.lanshaji.Gifts.Window\">"},
      {"/cn/lanshaji/Gifts/window/3", nullptr},
      {"/cn/lanshaji/Gift", nullptr},
      {"/org", nullptr},
  };
  uint32_t serial = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Each case gets its own serial and its own turn, so exactly one reply is read per path.
    Call(serial++, c.path, "Introspect", {}, "org.freedesktop.DBus.Introspectable");
    Turn();
    std::vector<dbus::Message> replies = Messages(Sent());
    ASSERT_EQ(replies.size(), 1u);
    if (!c.holds) {
      EXPECT_EQ(replies[0].error_name, "org.freedesktop.DBus.Error.UnknownObject");
      continue;
    }
    dbus::WireReader body(replies[0].body, replies[0].big_endian);
    std::string document;
    ASSERT_TRUE(body.String(&document));
    EXPECT_NE(document.find(c.holds), std::string::npos) << document;
  }
}

}  // namespace
