// The D-Bus wire format, as far as the program speaks it on the session bus: method calls with
// string and integer arguments, method returns and errors out; method calls, method returns,
// errors and signals in. What comes in was written by other
// processes, so every length is checked against what arrived and against kMaxMessage, and nesting
// against the format's own limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dbus {

enum class MessageType : uint8_t { kMethodCall = 1, kMethodReturn = 2, kError = 3, kSignal = 4 };

// Far above anything the program is sent (the largest, a property dictionary, is under 200
// bytes): a longer message ends the connection rather than being buffered.
constexpr size_t kMaxMessage = 64 * 1024;

struct MethodCall {
  std::string destination, path, interface, member;
  std::vector<std::string> args;    // each a string ("s")
  std::vector<uint32_t> uint_args;  // each an unsigned ("u"), after the strings
  std::vector<int32_t> int_args;    // each an integer ("i"), after those
  bool no_auto_start = false;       // do not start the destination's service to answer
};
std::string EncodeMethodCall(const MethodCall& call, uint32_t serial);

// The answer to a method call: a return carrying `body` of type `signature`, or, with
// `error_name`, an error whose body is one message string.
struct Reply {
  std::string destination;  // the caller's unique name
  uint32_t reply_serial = 0;
  std::string error_name;  // empty: a method return
  std::string signature, body;
};
std::string EncodeReply(const Reply& reply, uint32_t serial);
// Bodies of a single value, for a Reply.
std::string BodyOfInt32(int32_t value);
std::string BodyOfString(std::string_view value);

struct Message {
  MessageType type = MessageType::kMethodCall;
  bool big_endian = false;
  bool no_reply_expected = false;  // a call whose caller wants no answer
  uint32_t serial = 0;
  uint32_t reply_serial = 0;  // 0: none
  std::string path, interface, member, error_name, signature, sender;
  std::string body;
};

// How many bytes the message at the front of `data` takes: 0 while not all of it has arrived;
// nothing when its fixed header is malformed or it would be longer than kMaxMessage.
std::optional<size_t> MessageLength(std::string_view data);
// One whole message (as MessageLength measured it); nothing when malformed.
std::optional<Message> DecodeMessage(std::string_view bytes);

// Reads values in the wire format, aligned as the format wants from the start of `data` (a
// message's start, or its body's, which is 8-aligned in the message).
class WireReader {
 public:
  WireReader(std::string_view data, bool big_endian) : data_(data), big_endian_(big_endian) {}

  bool Byte(uint8_t* v);
  bool U32(uint32_t* v);
  bool String(std::string* v);     // "s" and "o"; nullptr skips it
  bool Signature(std::string* v);  // "g"; nullptr skips it
  bool Align(size_t n);
  // Skips one value of the complete type at signature[*at] and moves *at past the type.
  bool Skip(std::string_view signature, size_t* at, int depth = 0);
  size_t pos() const { return pos_; }
  size_t size() const { return data_.size(); }

 private:
  bool Advance(size_t alignment, size_t n);
  bool Characters(size_t n, std::string* v);  // n of them and a NUL

  std::string_view data_;
  bool big_endian_;
  size_t pos_ = 0;
};

// The booleans of a property dictionary ("a{sv}") by name; values of other types are skipped.
// False when the dictionary is malformed.
bool ReadBoolProperties(WireReader& reader, std::map<std::string, bool>* out);

}  // namespace platform::dbus
