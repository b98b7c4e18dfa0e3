// The session bus as the program speaks it: messages captured from a real dbus-daemon and
// at-spi2-core's bus launcher (tests/fuzz/corpus/bus_message) decoded, and the desktop's status
// followed over a socket pair standing in for the bus, whatever that bus sends.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "platform/a11y/bus/assistive_status.h"
#include "platform/system/dbus/dbus_wire.h"

namespace {

using platform::AssistiveStatus;
using Answer = AssistiveStatus::Answer;
namespace dbus = platform::dbus;

// A missing capture reads as an empty string, which the decoding checks then refuse.
std::string Captured(const std::string& name) {
  std::ifstream in(SOURCE_DIR "/tests/fuzz/corpus/bus_message/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads an a{sv} body into name-to-boolean pairs in the message's own byte order; with
// `interface`, the leading string argument of a PropertiesChanged body is read first.
std::map<std::string, bool> BoolsOf(const dbus::Message& m, std::string* interface = nullptr) {
  dbus::WireReader body(m.body, m.big_endian);
  std::map<std::string, bool> out;
  if (interface) {
    EXPECT_TRUE(body.String(interface));
  }
  EXPECT_TRUE(dbus::ReadBoolProperties(body, &out));
  return out;
}

TEST(BusWireTest, DecodesWhatTheBusAndTheLauncherSend) {
  std::optional<dbus::Message> reply = dbus::DecodeMessage(Captured("status_reply"));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->type, dbus::MessageType::kMethodReturn);
  EXPECT_EQ(reply->reply_serial, 2u);
  EXPECT_EQ(reply->sender, ":1.0");
  EXPECT_EQ(reply->signature, "a{sv}");
  // The status service's GetAll reply carries both flags, each false.
  EXPECT_EQ(BoolsOf(*reply),
            (std::map<std::string, bool>{{"IsEnabled", false}, {"ScreenReaderEnabled", false}}));

  // The bus's own properties hold arrays of strings: skipped, the booleans kept.
  std::optional<dbus::Message> bus = dbus::DecodeMessage(Captured("bus_properties_reply"));
  ASSERT_TRUE(bus);
  EXPECT_TRUE(BoolsOf(*bus).empty());

  // Each captured PropertiesChanged signal from the status path turns exactly one flag true.
  for (const char* name : {"status_changed_is_enabled", "status_changed_screen_reader"}) {
    SCOPED_TRACE(name);
    std::optional<dbus::Message> changed = dbus::DecodeMessage(Captured(name));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->type, dbus::MessageType::kSignal);
    EXPECT_EQ(changed->member, "PropertiesChanged");
    EXPECT_EQ(changed->path, "/org/a11y/bus");
    EXPECT_EQ(changed->signature, "sa{sv}as");
    std::string interface;
    std::map<std::string, bool> bools = BoolsOf(*changed, &interface);
    EXPECT_EQ(interface, "org.a11y.Status");
    EXPECT_EQ(bools.size(), 1u);
    EXPECT_TRUE(bools.begin()->second);
  }
}

TEST(BusWireTest, AMethodCallReadsBackAsSent) {
  const std::string bytes = dbus::EncodeMethodCall({.destination = "org.a11y.Bus",
                                                    .path = "/org/a11y/bus",
                                                    .interface = "org.freedesktop.DBus.Properties",
                                                    .member = "GetAll",
                                                    .args = {"org.a11y.Status", "x"},
                                                    .no_auto_start = true},
                                                   7);
  // The framed length of a freshly encoded call equals its byte count, so encoding and framing
  // agree.
  EXPECT_EQ(dbus::MessageLength(bytes), bytes.size());
  std::optional<dbus::Message> m = dbus::DecodeMessage(bytes);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->type, dbus::MessageType::kMethodCall);
  // Header byte 2 holds the flags, and 2 is the D-Bus no-auto-start flag.
  EXPECT_EQ(bytes[2], 2) << "no automatic start";
  EXPECT_EQ(m->serial, 7u);
  EXPECT_EQ(m->path, "/org/a11y/bus");
  EXPECT_EQ(m->interface, "org.freedesktop.DBus.Properties");
  EXPECT_EQ(m->member, "GetAll");
  EXPECT_EQ(m->signature, "ss");
  dbus::WireReader body(m->body, false);
  std::string a, b;
  EXPECT_TRUE(body.String(&a) && body.String(&b));
  EXPECT_EQ(a + "|" + b, "org.a11y.Status|x");
  // The reader ends exactly at the body's end: nothing was left unread.
  EXPECT_EQ(body.pos(), body.size());
}

TEST(BusWireTest, PartialDamagedAndOversizedMessagesAreRefused) {
  const std::string whole = Captured("status_changed_screen_reader");
  for (size_t n = 0; n < whole.size(); ++n) {
    // Every strict prefix yields 0, meaning not yet whole, which is distinct from the empty
    // optional that refuses a message.
    EXPECT_EQ(dbus::MessageLength(whole.substr(0, n)), 0u) << n << " bytes have arrived";
    EXPECT_FALSE(dbus::DecodeMessage(whole.substr(0, n)));
  }
  // Each byte changed in turn: decoded or refused, never read beyond the message.
  for (size_t i = 0; i < whole.size(); ++i) {
    // This loop expects nothing: it passes as long as framing, decoding and property reading stay
    // inside the buffer.
    std::string damaged = whole;
    damaged[i] = char(damaged[i] ^ 0x5a);
    std::optional<size_t> length = dbus::MessageLength(damaged);
    // Only a length that fits in what arrived is decoded, as a reader of a stream would.
    if (length && *length > 0 && *length <= damaged.size()) {
      if (auto m = dbus::DecodeMessage(damaged.substr(0, *length));
          m && m->signature == "sa{sv}as") {
        std::map<std::string, bool> bools;
        dbus::WireReader body(m->body, m->big_endian);
        body.String(nullptr);
        dbus::ReadBoolProperties(body, &bools);
      }
    }
  }
  std::string huge = whole;
  huge[4] = huge[5] = huge[6] = char(0xff);  // a body of 16 MB
  EXPECT_FALSE(dbus::MessageLength(huge));
  std::string wrong_version = whole;
  // Byte 3 is the protocol version, and anything other than 1 is refused.
  wrong_version[3] = 2;
  EXPECT_FALSE(dbus::MessageLength(wrong_version));
}

TEST(BusWireTest, SkipsEveryKindOfValueAndBoundsTheNesting) {
  struct Case {
    std::string signature;
    std::string data;
    bool ok;
  };
  // Lengths are 4-byte little-endian: "s" of length 4 needs the four bytes plus a NUL, nine in
  // all; "ai" of length 9 claims a byte past the two int32s present. The variant case is signature
  // length 1, 'u', NUL, one padding byte, then the uint32. The zero-filled data would give the
  // 100-deep array an empty outer length, so its refusal comes from the signature's nesting.
  const std::string four("\x04\0\0\0", 4);
  const Case cases[] = {
      {"y", "\x07", true},
      {"b", std::string("\1\0\0\0", 4), true},
      {"b", std::string("\1\0\0", 3), false},
      {"s", four + "abcd" + std::string(1, '\0'), true},
      {"s", four + "abcde", false},  // no terminating NUL
      {"g", std::string("\2ai\0", 4), true},
      {"v", std::string("\1u\0\0\5\0\0\0", 8), true},
      {"ai", std::string("\x08\0\0\0\1\0\0\0\2\0\0\0", 12), true},
      {"ai", std::string("\x09\0\0\0\1\0\0\0\2\0\0\0", 12), false},
      {"at", std::string("\0\0\0\0\0\0\0\0", 8), true},  // padding before no elements
      {"(yu)", std::string("\1\0\0\0\2\0\0\0", 8), true},
      {"(yu", std::string("\1\0\0\0\2\0\0\0", 8), false},
      {"z", "\0", false},
      {")", "\0", false},
      {std::string(100, 'a') + "y", std::string(400, '\0'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature);
    dbus::WireReader r(c.data, false);
    size_t at = 0;
    // A case counts as passing only when Skip succeeds and consumes the whole signature.
    EXPECT_EQ(r.Skip(c.signature, &at) && at == c.signature.size(), c.ok);
  }
  // A variant holding a variant holding ... : bounded, not a stack overflow.
  std::string nested;
  // Each "\1v\0" is a variant whose signature is another v, with no padding since v aligns to 1;
  // 200000 levels must be refused by a depth bound, not exhaust the stack.
  for (int i = 0; i < 200000; ++i) nested += std::string("\1v\0", 3);
  dbus::WireReader r(nested, false);
  size_t at = 0;
  EXPECT_FALSE(r.Skip("v", &at));
}

TEST(BusWireTest, AddressesNameTheirSocket) {
  struct Case {
    const char* address;
    const char* path;  // nullptr: none; a leading '@' marks an abstract name
  };
  // Keys may come in any order after others, a non-unix transport before ';' is passed over, %xx
  // escapes are decoded, and a bad or cut-short escape, or a unix address with no path or abstract
  // name, gives nothing.
  const Case cases[] = {
      {"unix:path=/run/user/1000/bus", "/run/user/1000/bus"},
      {"unix:abstract=/tmp/dbus-XyZ,guid=0123", "@/tmp/dbus-XyZ"},
      {"tcp:host=localhost,port=1;unix:path=/tmp/a%20b", "/tmp/a b"},
      {"unix:guid=1,path=/tmp/x", "/tmp/x"},
      {"unix:path=/tmp/%zz", nullptr},
      {"unix:path=/tmp/%4", nullptr},
      {"unix:runtime=yes", nullptr},
      {"", nullptr},
      {"unix:path=", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    socklen_t length = 0;
    std::optional<sockaddr_un> a = platform::dbus::UnixSocketOfBusAddress(c.address, &length);
    ASSERT_EQ(a.has_value(), c.path != nullptr);
    if (!a) continue;
    const bool abstract = c.path[0] == '@';
    const std::string expected = abstract ? std::string(1, '\0') + (c.path + 1) : c.path;
    EXPECT_EQ(std::string(a->sun_path, expected.size()), expected);
    // The length is the sun_path offset plus the name, plus one for the terminating NUL of a
    // filesystem path; an abstract name starts with NUL and has no terminator. Example: "/tmp/x"
    // gives offset + 7.
    EXPECT_EQ(length, offsetof(sockaddr_un, sun_path) + expected.size() + (abstract ? 0 : 1));
  }
  // A path of 201 characters cannot fit in sun_path and is refused rather than cut.
  const std::string too_long = "unix:path=/" + std::string(200, 'x');
  socklen_t length = 0;
  EXPECT_FALSE(platform::dbus::UnixSocketOfBusAddress(too_long, &length));
}

// The bus's end of a socket pair, and the status asked over the other end.
class StatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    bus_ = pair[0];
    // Asking writes the authentication and the first calls onto the pair at once, which Sent reads
    // back before any turn.
    status_ = AssistiveStatus::AskOver(pair[1], 1000);
  }
  void TearDown() override {
    if (bus_ >= 0) close(bus_);
    bus_ = -1;
  }

  // What the program sent, all of it so far.
  std::string Sent() {
    std::string all;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(bus_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) all.append(buffer, size_t(n));
    return all;
  }
  void BusSays(const std::string& bytes) {
    ASSERT_EQ(send(bus_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  // One turn of the event loop, as the X backend gives it.
  void Turn(int timeout_ms = 0) {
    std::vector<pollfd> fds;
    int wait = status_->Prepare(&fds);
    // Prepare returns the status's own deadline in milliseconds, -1 for none; the poll waits the
    // smaller of that and the test's limit, so the default 0 only checks readiness.
    poll(fds.data(), fds.size(), wait < 0 ? timeout_ms : std::min(wait, timeout_ms));
    status_->Dispatch(fds);
  }
  // The captured reply, as an answer to the program's question (its third message).
  static std::string Answering(std::string reply, uint32_t serial) {
    // Finds the reply-serial header field (code 5, signature u) and writes the low byte of its
    // value, little-endian, so the captured reply answers the given serial; only serials under 256
    // fit.
    const size_t field = reply.find(std::string("\x05\x01u\0", 4));
    reply[field + 4] = char(serial);
    return reply;
  }

  int bus_ = -1;
  std::unique_ptr<AssistiveStatus> status_;
};

TEST_F(StatusTest, AsksOnceAuthenticatedAndFollowsTheScreenReader) {
  const std::string sent = Sent();
  // EXTERNAL authentication as uid 1000 ("1000" in hex digits), then Hello, AddMatch, GetAll.
  const std::string auth = std::string(1, '\0') + "AUTH EXTERNAL 31303030\r\nBEGIN\r\n";
  ASSERT_EQ(sent.substr(0, auth.size()), auth);
  std::string_view rest = std::string_view(sent).substr(auth.size());
  std::vector<std::string> members;
  while (!rest.empty()) {
    std::optional<size_t> n = dbus::MessageLength(rest);
    ASSERT_TRUE(n && *n > 0);
    std::optional<dbus::Message> m = dbus::DecodeMessage(rest.substr(0, *n));
    ASSERT_TRUE(m);
    members.push_back(m->member + "#" + std::to_string(m->serial));
    rest.remove_prefix(*n);
  }
  // Serials count from 1 in sending order, so the GetAll is serial 3.
  EXPECT_EQ(members, (std::vector<std::string>{"Hello#1", "AddMatch#2", "GetAll#3"}));

  EXPECT_EQ(status_->answer(), Answer::kWaiting);
  // The answer split anywhere still counts once whole; the bus's own signal is not it.
  const std::string answer = "OK 0123456789abcdef0123456789abcdef\r\n" + Captured("name_acquired") +
                             Answering(Captured("status_reply"), 3);
  // Cut at 5 and 205 bytes, the bytes arrive over three turns; after the first two the answer is
  // still waiting, and the NameAcquired signal before the reply does not settle it. The reply's
  // two false flags make it no.
  BusSays(answer.substr(0, 5));
  Turn();
  BusSays(answer.substr(5, 200));
  Turn();
  EXPECT_EQ(status_->answer(), Answer::kWaiting);
  BusSays(answer.substr(205));
  Turn();
  EXPECT_EQ(status_->answer(), Answer::kNo);

  // Watched while the answer is no, with no timeout: an idle program does not wake.
  std::vector<pollfd> fds;
  // -1 means no timeout, and the single descriptor watched is the bus socket.
  EXPECT_EQ(status_->Prepare(&fds), -1);
  EXPECT_EQ(fds.size(), 1u);

  BusSays(Captured("status_changed_screen_reader"));
  Turn();
  // One flag turning true is enough to make the answer yes.
  EXPECT_EQ(status_->answer(), Answer::kYes);
  fds.clear();
  status_->Prepare(&fds);
  EXPECT_TRUE(fds.empty()) << "nothing more to hear once the answer is yes";
}

TEST_F(StatusTest, OnlyTheStatusServiceChangesTheAnswer) {
  std::string forged = Captured("status_changed_is_enabled");
  forged.replace(forged.find(":1.0"), 4, ":1.9");  // another client's signal
  BusSays("OK 0123456789abcdef0123456789abcdef\r\n" + Answering(Captured("status_reply"), 3) +
          forged);
  Turn();
  // The reply's sender here is :1.0, and a signal from :1.9 leaves the answer no while the genuine
  // one from :1.0 turns it yes.
  EXPECT_EQ(status_->answer(), Answer::kNo);
  BusSays(Captured("status_changed_is_enabled"));
  Turn();
  EXPECT_EQ(status_->answer(), Answer::kYes);
}

TEST_F(StatusTest, WhatTheBusCannotSayIsUnknown) {
  struct Case {
    const char* what;
    std::string bus_says;
  };
  const std::string ok = "OK 0123456789abcdef0123456789abcdef\r\n";
  std::string error = Answering(Captured("status_reply"), 3);
  error[1] = 3;  // an error in place of the answer: no status service
  // Each case must end unknown: a refused authentication, 300 bytes with no line end, bytes after
  // OK that are no message, an error in place of the reply, or end of file right after OK.
  const Case cases[] = {
      {"refused", "REJECTED EXTERNAL\r\n"},
      {"an endless first line", std::string(300, 'O')},
      {"garbage after OK", ok + std::string(64, 'x')},
      {"an error for the question", ok + error},
      {"the connection closed", ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // TearDown then SetUp gives every case a fresh socket pair and a fresh status.
    TearDown();
    SetUp();
    BusSays(c.bus_says);
    // Shutting down the write side lets the status read end of file after OK.
    if (std::string(c.what) == "the connection closed") shutdown(bus_, SHUT_WR);
    Turn(100);
    EXPECT_EQ(status_->answer(), Answer::kUnknown);
  }
}

TEST_F(StatusTest, ASilentBusIsWaitedForABoundedTime) {
  std::vector<pollfd> fds;
  const int wait = status_->Prepare(&fds);
  // Before any reply the status asks to be woken within kAnswerWait, and a turn after that time
  // with no bus data settles the answer as unknown.
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, int(AssistiveStatus::kAnswerWait.count()));
  std::this_thread::sleep_for(AssistiveStatus::kAnswerWait);
  Turn();
  EXPECT_EQ(status_->answer(), Answer::kUnknown);
}

}  // namespace
