/*
 * Encodes outgoing method calls and replies in little-endian order, and measures and decodes
 * incoming messages in either order. StartHeader writes the 16 fixed bytes with a zero fields
 * length, the caller appends header fields, and FinishHeader adds the signature field, patches the
 * fields length in at byte 12, pads to 8 and appends the body. On input, MessageLength sizes a
 * buffered prefix, DecodeMessage reads the header fields with a WireReader and skips unknown ones
 * through Skip, and the body stays raw bytes for readers such as ReadBoolProperties.
 */
#include "platform/system/dbus/dbus_wire.h"

#include <cstring>

namespace platform::dbus {
namespace {

constexpr uint8_t kNoAutoStart = 0x2;
// The fixed part of a header: endianness, type, flags, version, body length, serial, and the
// length of the header fields' array.
constexpr size_t kFixedHeader = 16;
// The format nests at most 32 arrays and 32 structures; 64 bounds the recursion either way.
constexpr int kMaxDepth = 64;

enum HeaderField : uint8_t {
  kPath = 1,
  kInterface = 2,
  kMember = 3,
  kErrorName = 4,
  kReplySerial = 5,
  kDestination = 6,
  kSender = 7,
  kSignature = 8,
};

// Rounds n up to a multiple of a: Aligned(13, 8) is (13 + 7) / 8 * 8 = 16.
constexpr size_t Aligned(size_t n, size_t a) { return (n + a - 1) / a * a; }

// Little-endian output, aligned from the start of what it writes.
class WireWriter {
 public:
  // Pads with zero bytes counted from the start of out_; a body written by its own writer lines up
  // in the message only because FinishHeader starts the body on an 8-byte boundary.
  void Align(size_t n) { out_.resize(Aligned(out_.size(), n), '\0'); }
  void Byte(uint8_t v) { out_.push_back(char(v)); }
  void U32(uint32_t v) {
    Align(4);
    for (int i = 0; i < 4; ++i) Byte(uint8_t(v >> (8 * i)));
  }
  void String(std::string_view s) {
    // The length excludes the trailing NUL: "abc" at offset 0 takes 8 bytes, a length of 3, the
    // three characters and a 0.
    U32(uint32_t(s.size()));
    out_.append(s);
    Byte(0);
  }
  void Signature(std::string_view s) {
    // A signature's length is one byte with no alignment before it.
    Byte(uint8_t(s.size()));
    out_.append(s);
    Byte(0);
  }
  // A header field: its code and a variant holding a string of the given type ('s', 'o', 'g').
  void Field(HeaderField code, char type, std::string_view value) {
    // Each header field is a structure of a byte and a variant, so it starts on an 8-byte
    // boundary.
    Align(8);
    Byte(code);
    Signature(std::string_view(&type, 1));
    // A 'g' value carries a one-byte length; 's' and 'o' carry an aligned four-byte one.
    type == 'g' ? Signature(value) : String(value);
  }
  void U32Field(HeaderField code, uint32_t value) {
    Align(8);
    Byte(code);
    Signature("u");
    U32(value);
  }
  // Overwrites four bytes already written, without aligning; FinishHeader uses it for the fields
  // length at offset 12.
  void PutU32At(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[at + i] = char(uint8_t(v >> (8 * i)));
  }
  std::string& out() { return out_; }

 private:
  std::string out_;
};

// The alignment of values of the type that starts with `c`; 0 when it is no type.
size_t AlignmentOf(char c) {
  // A variant starts with its one-byte signature and an array with its four-byte length, hence 1
  // and 4; structures and dictionary entries start on 8.
  switch (c) {
    case 'y':
    case 'g':
    case 'v':
      return 1;
    case 'n':
    case 'q':
      return 2;
    case 'b':
    case 'i':
    case 'u':
    case 'h':
    case 's':
    case 'o':
    case 'a':
      return 4;
    case 'x':
    case 't':
    case 'd':
    case '(':
    case '{':
      return 8;
    default:
      return 0;
  }
}

// Moves *at past the complete type at signature[*at] without reading any value.
bool SkipType(std::string_view signature, size_t* at, int depth) {
  // The depth bound stops deeply nested signatures from recursing without limit.
  if (depth > kMaxDepth || *at >= signature.size()) return false;
  const char c = signature[(*at)++];
  if (c == 'a') return SkipType(signature, at, depth + 1);
  if (c == '(' || c == '{') {
    const char close = c == '(' ? ')' : '}';
    while (*at < signature.size() && signature[*at] != close) {
      if (!SkipType(signature, at, depth + 1)) return false;
    }
    if (*at >= signature.size()) return false;
    ++*at;
    return true;
  }
  // A closing bracket met here, or an unknown code, is no complete type.
  return c != ')' && c != '}' && AlignmentOf(c) != 0;
}

// The fixed header of a message of `type` whose body is `body_length` bytes long; the fields
// follow, and FinishHeader closes them.
WireWriter StartHeader(MessageType type, uint8_t flags, size_t body_length, uint32_t serial) {
  WireWriter w;
  w.Byte('l');
  w.Byte(uint8_t(type));
  w.Byte(flags);
  w.Byte(1);  // the protocol's version
  w.U32(uint32_t(body_length));
  w.U32(serial);
  w.U32(0);  // the fields' length, known in FinishHeader
  return w;
}

// The fields length counts from offset 16 to the end of the last field, without the padding after
// it: fields ending at offset 101 give 85, then padding to 104 puts the body on 8.
std::string FinishHeader(WireWriter& w, std::string_view signature, const std::string& body) {
  if (!signature.empty()) w.Field(kSignature, 'g', signature);
  w.PutU32At(12, uint32_t(w.out().size() - kFixedHeader));
  w.Align(8);
  return w.out() + body;
}

}  // namespace

// Every string, then every unsigned, then every integer, in the same order as the signature built
// below.
std::string EncodeMethodCall(const MethodCall& call, uint32_t serial) {
  WireWriter body;
  for (const std::string& arg : call.args) body.String(arg);
  for (uint32_t arg : call.uint_args) body.U32(arg);
  // An int32 goes out as the same four bytes as its two's complement unsigned value.
  for (int32_t arg : call.int_args) body.U32(uint32_t(arg));
  const std::string signature = std::string(call.args.size(), 's') +
                                std::string(call.uint_args.size(), 'u') +
                                std::string(call.int_args.size(), 'i');

  WireWriter w = StartHeader(MessageType::kMethodCall, call.no_auto_start ? kNoAutoStart : 0,
                             body.out().size(), serial);
  w.Field(kPath, 'o', call.path);
  w.Field(kDestination, 's', call.destination);
  w.Field(kInterface, 's', call.interface);
  w.Field(kMember, 's', call.member);
  return FinishHeader(w, signature, body.out());
}

std::string EncodeReply(const Reply& reply, uint32_t serial) {
  // A non-empty error_name is what turns the answer into an error message.
  const bool error = !reply.error_name.empty();
  // Nobody waits for an answer to a reply.
  constexpr uint8_t kNoReplyExpected = 0x1;
  WireWriter w = StartHeader(error ? MessageType::kError : MessageType::kMethodReturn,
                             kNoReplyExpected, reply.body.size(), serial);
  w.U32Field(kReplySerial, reply.reply_serial);
  w.Field(kDestination, 's', reply.destination);
  if (error) w.Field(kErrorName, 's', reply.error_name);
  return FinishHeader(w, reply.signature, reply.body);
}

std::string BodyOfInt32(int32_t value) {
  WireWriter w;
  w.U32(uint32_t(value));
  return w.out();
}

std::string BodyOfString(std::string_view value) {
  WireWriter w;
  w.String(value);
  return w.out();
}

std::optional<size_t> MessageLength(std::string_view data) {
  // Fewer than 16 bytes is no failure: 0 asks the caller to wait for more.
  if (data.size() < kFixedHeader) return 0;
  if ((data[0] != 'l' && data[0] != 'B') || data[3] != 1) return std::nullopt;
  // Bytes 4 to 16 hold body length, serial and fields length, read in the message's own byte
  // order.
  WireReader r(data.substr(4, 12), data[0] == 'B');
  uint32_t body = 0, serial = 0, fields = 0;
  r.U32(&body);
  r.U32(&serial);
  r.U32(&fields);
  // Summed in 64 bits so that two large 32-bit lengths cannot wrap: fields 85 and body 4 give
  // Aligned(101, 8) + 4 = 108.
  const uint64_t total = Aligned(uint64_t(kFixedHeader) + fields, 8) + uint64_t(body);
  if (total > kMaxMessage) return std::nullopt;
  return data.size() < total ? 0 : size_t(total);
}

std::optional<Message> DecodeMessage(std::string_view bytes) {
  std::optional<size_t> length = MessageLength(bytes);
  // The bytes must be exactly one whole message, neither a prefix nor more.
  if (!length || *length == 0 || *length != bytes.size()) return std::nullopt;
  Message m;
  m.big_endian = bytes[0] == 'B';
  const uint8_t type = uint8_t(bytes[1]);
  // Only the four types in MessageType are accepted.
  if (type < 1 || type > 4) return std::nullopt;
  m.type = MessageType(type);
  m.no_reply_expected = (uint8_t(bytes[2]) & 0x1) != 0;

  WireReader r(bytes, m.big_endian);
  uint32_t body_length = 0, fields_length = 0;
  uint8_t skipped = 0;
  // Reading past the first four bytes keeps the reader's position counted from the message start,
  // which every alignment below relies on.
  for (int i = 0; i < 4; ++i) r.Byte(&skipped);
  r.U32(&body_length);
  r.U32(&m.serial);
  r.U32(&fields_length);
  const size_t fields_end = kFixedHeader + fields_length;
  while (r.pos() < fields_end) {
    uint8_t code = 0;
    std::string type_of;
    if (!r.Align(8) || !r.Byte(&code) || !r.Signature(&type_of)) return std::nullopt;
    // Fields with string values that Message keeps; the destination is not kept.
    std::string* text = code == kPath        ? &m.path
                        : code == kInterface ? &m.interface
                        : code == kMember    ? &m.member
                        : code == kErrorName ? &m.error_name
                        : code == kSender    ? &m.sender
                                             : nullptr;
    bool ok = true;
    if (text && (type_of == "s" || type_of == "o")) {
      ok = r.String(text);
    } else if (code == kSignature && type_of == "g") {
      ok = r.Signature(&m.signature);
    } else if (code == kReplySerial && type_of == "u") {
      ok = r.U32(&m.reply_serial);
    } else {
      size_t at = 0;
      // An unknown field, or a known one of an unexpected type, is skipped; its signature must
      // hold exactly one complete type.
      ok = r.Skip(type_of, &at) && at == type_of.size();
    }
    // A field may not run past the length the fixed header gave.
    if (!ok || r.pos() > fields_end) return std::nullopt;
  }
  // Serial 0 is rejected; after padding to 8, the bytes left must be exactly the declared body
  // length.
  if (m.serial == 0 || !r.Align(8) || bytes.size() - r.pos() != body_length) return std::nullopt;
  m.body.assign(bytes.substr(r.pos()));
  return m;
}

bool WireReader::Advance(size_t alignment, size_t n) {
  if (!Align(alignment) || data_.size() - pos_ < n) return false;
  pos_ += n;
  return true;
}

bool WireReader::Align(size_t n) {
  // Fails when the padding would pass the end of the data; the padding bytes themselves are not
  // checked.
  const size_t to = Aligned(pos_, n);
  if (to > data_.size()) return false;
  pos_ = to;
  return true;
}

bool WireReader::Byte(uint8_t* v) {
  if (!Advance(1, 1)) return false;
  *v = uint8_t(data_[pos_ - 1]);
  return true;
}

bool WireReader::U32(uint32_t* v) {
  if (!Advance(4, 4)) return false;
  uint8_t b[4];
  std::memcpy(b, data_.data() + pos_ - 4, 4);
  *v = big_endian_ ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
                   : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
  return true;
}

bool WireReader::String(std::string* v) {
  uint32_t n = 0;
  return U32(&n) && Characters(n, v);
}

bool WireReader::Signature(std::string* v) {
  uint8_t n = 0;
  return Byte(&n) && Characters(n, v);
}

bool WireReader::Characters(size_t n, std::string* v) {
  // The n characters and their NUL must lie inside the data, so exactly n bytes left is too few.
  if (data_.size() - pos_ <= n || data_[pos_ + n] != '\0') return false;
  if (v) v->assign(data_.substr(pos_, n));
  pos_ += n + 1;
  return true;
}

bool WireReader::Skip(std::string_view signature, size_t* at, int depth) {
  if (depth > kMaxDepth || *at >= signature.size()) return false;
  const char c = signature[*at];
  switch (c) {
    case 's':
    case 'o':
      ++*at;
      return String(nullptr);
    case 'g':
      ++*at;
      return Signature(nullptr);
    case 'v': {
      ++*at;
      std::string inner;
      size_t i = 0;
      // The variant's own signature must hold exactly one complete type, skipped one level deeper.
      return Signature(&inner) && Skip(inner, &i, depth + 1) && i == inner.size();
    }
    case 'a': {
      ++*at;
      const size_t element = *at;
      uint32_t n = 0;
      // SkipType steps over the element type in the signature without reading values; the
      // elements' bytes are then skipped whole by the length.
      if (!SkipType(signature, at, depth + 1) || !U32(&n)) return false;
      // The length counts the elements' bytes, not the padding before the first.
      return Advance(AlignmentOf(signature[element]), n);
    }
    case '(':
    case '{': {
      const char close = c == '(' ? ')' : '}';
      // Structures and dictionary entries start on an 8-byte boundary.
      if (!Align(8)) return false;
      ++*at;
      while (*at < signature.size() && signature[*at] != close) {
        if (!Skip(signature, at, depth + 1)) return false;
      }
      if (*at >= signature.size()) return false;
      ++*at;
      return true;
    }
    default: {
      const size_t size = AlignmentOf(c);
      if (size == 0 || c == ')' || c == '}') return false;
      ++*at;
      return Advance(size, size);  // the fixed-size types are as long as their alignment
    }
  }
}

// A dictionary is a byte length, padding to 8 and entries of a name and a variant; a boolean is a
// four-byte 0 or 1, any other value fails, and a repeated name keeps its last value.
bool ReadBoolProperties(WireReader& reader, std::map<std::string, bool>* out) {
  uint32_t n = 0;
  // Checking the length against what is left keeps end inside the data.
  if (!reader.U32(&n) || !reader.Align(8) || reader.size() - reader.pos() < n) return false;
  const size_t end = reader.pos() + n;
  while (reader.pos() < end) {
    std::string name, type;
    if (!reader.Align(8) || !reader.String(&name) || !reader.Signature(&type)) return false;
    if (type == "b") {
      uint32_t value = 0;
      if (!reader.U32(&value) || value > 1) return false;
      (*out)[name] = value == 1;
    } else {
      size_t at = 0;
      if (!reader.Skip(type, &at) || at != type.size()) return false;
    }
  }
  // An entry that runs past the declared length makes the dictionary malformed.
  return reader.pos() == end;
}

}  // namespace platform::dbus
