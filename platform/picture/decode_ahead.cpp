#include "platform/picture/decode_ahead.h"

#include <system_error>

#include "platform/system/system.h"

namespace platform {

PictureAhead::PictureAhead(ByteSpan data) : data_(data) {
  if (data.empty()) return;
  auto decode = [data] { return DecodePicture(data); };
  if (!os::ThreadsPayAtStartUp()) {
    picture_ = decode();  // here and now, before the window it is drawn in is made
    undecodable_ = !picture_;
    return;
  }
  try {
    pending_ = std::async(std::launch::async, [decode] {
      os::SetThreadName("picture");  // for profilers
      return decode();
    });
  } catch (const std::system_error&) {
    pending_ = std::async(std::launch::deferred, decode);  // no thread: decoded on first use
  }
}

const Image* PictureAhead::Get() {
  if (pending_.valid())
    picture_ = pending_.get();
  else if (!picture_ && !undecodable_ && !data_.empty())
    picture_ = DecodePicture(data_);
  undecodable_ = !picture_ && !data_.empty();
  return picture_ ? &*picture_ : nullptr;
}

}  // namespace platform
