// Frames through MIT-SHM: the server reads a backing store from its file, where it lies,
// instead of its pixels coming through the connection (the main window's 1 MiB cost 2-3 ms of
// writing at every first frame, and as much of the server's reading). A file goes to the server
// only over a local socket and only with MIT-SHM 1.2; anywhere else the pixels are sent.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <map>

#include "platform/backends/x11/x11_event_stream.h"
#include "platform/base/image.h"
#include "platform/base/window_id.h"

namespace platform::x11 {

class SharedPixels {
 public:
  explicit SharedPixels(EventStream& events);
  // Hands a window's new backing store to the server without waiting for its answer: by the
  // first frame, painted meanwhile, the answer is there.
  void Offer(WindowId id, const Image& backing);
  // The segment the server reads `backing` from (offered now if it was not); 0 when its pixels
  // are to be sent instead.
  uint32_t SegmentOf(WindowId id, const Image& backing);
  // The window is gone: the server lets go of its backing store.
  void Forget(WindowId id);

 private:
  struct Attached {
    uint32_t segment = 0;
    unsigned long long serial = 0;  // of the backing store's memory (os::PixelFile)
    bool confirmed = false;         // the server's answer has been read: it took the file
    xcb_void_cookie_t attach{};
    xcb_get_input_focus_cookie_t answered{};  // a reply right behind the attachment
  };
  // Reads the server's answer to the attachment: false when it refused the file (an older
  // server, one that cannot map it).
  bool Confirm(Attached& a);

  EventStream& events_;
  bool usable_;  // false from the first refusal on
  std::map<WindowId, Attached> attached_;
};

}  // namespace platform::x11
