// A picture decoded from the moment it is known to be needed: on another thread, so that decoding
// overlaps whatever comes before the first paint (the round trips to the window manager above
// all), where such a thread pays (os::ThreadsPayAtStartUp), else at once. The first use waits
// for it.
#pragma once

#include <future>
#include <optional>

#include "platform/picture/decode.h"

namespace platform {

class PictureAhead {
 public:
  PictureAhead() = default;
  // Starts decoding, or decodes. The bytes must stay alive and unchanged as long as this object
  // lives.
  explicit PictureAhead(ByteSpan data);

  // The picture; null when there is none or the data cannot be read. After Drop it is decoded
  // again, on the calling thread.
  const Image* Get();
  // Lets the decoded pixels go, for a picture drawn into a backing store and seldom again: the
  // next Get decodes it anew.
  void Drop() { picture_.reset(); }

 private:
  ByteSpan data_;
  std::future<std::optional<Image>> pending_;
  std::optional<Image> picture_;
  bool undecodable_ = false;  // decoding failed once: it is not tried again
};

}  // namespace platform
