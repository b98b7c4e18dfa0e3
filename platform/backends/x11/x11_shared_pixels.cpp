#include "platform/backends/x11/x11_shared_pixels.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <cstdlib>

#include "platform/base/pixel_memory.h"

namespace platform::x11 {
namespace {

// Files pass only over a Unix socket.
bool LocalSocket(xcb_connection_t* c) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  return getsockname(xcb_get_file_descriptor(c), reinterpret_cast<sockaddr*>(&address), &length) ==
             0 &&
         address.ss_family == AF_UNIX;
}

}  // namespace

SharedPixels::SharedPixels(EventStream& events) : events_(events) {
  usable_ = LocalSocket(events_.xcb());
  // Asked now, answered by the first window: libxcb reads the answer along with the events.
  if (usable_) xcb_prefetch_extension_data(events_.xcb(), &xcb_shm_id);
}

void SharedPixels::Offer(WindowId id, const Image& backing) {
  Forget(id);  // a backing store made again (a new scale, say): the old one is let go
  if (!usable_) return;
  const os::PixelFile file = os::PixelMemoryFile(backing.pixels.data());
  if (!file.Valid()) return;
  xcb_connection_t* c = events_.xcb();
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  // libxcb closes the descriptor it sends: the allocator keeps its own.
  const int sent = shm && shm->present ? fcntl(file.descriptor, F_DUPFD_CLOEXEC, 0) : -1;
  if (sent < 0) {
    usable_ = shm && shm->present;  // no descriptor to spare now; perhaps for the next window
    return;
  }
  Attached a;
  a.segment = xcb_generate_id(c);
  a.serial = file.serial;
  // Read-only: the server has no business writing into our pixels.
  a.attach = xcb_shm_attach_fd_checked(c, a.segment, sent, 1);
  // Once this is answered the attachment's error, if any, has come too, and is read without
  // waiting on libxcb's own terms (EventStream::Await reads the events before it).
  a.answered = xcb_get_input_focus(c);
  xcb_flush(c);
  attached_[id] = a;
}

uint32_t SharedPixels::SegmentOf(WindowId id, const Image& backing) {
  if (!usable_) return 0;
  const os::PixelFile file = os::PixelMemoryFile(backing.pixels.data());
  if (!file.Valid()) return 0;
  auto it = attached_.find(id);
  if (it == attached_.end() || it->second.serial != file.serial) {
    Offer(id, backing);
    it = attached_.find(id);
    if (it == attached_.end()) return 0;
  }
  if (!it->second.confirmed && !Confirm(it->second)) {
    attached_.erase(it);
    return 0;
  }
  return it->second.segment;
}

bool SharedPixels::Confirm(Attached& a) {
  events_.Await<xcb_get_input_focus_reply_t>(a.answered);
  if (xcb_generic_error_t* error = xcb_request_check(events_.xcb(), a.attach)) {
    std::free(error);
    usable_ = false;
    return false;
  }
  a.confirmed = true;
  return true;
}

void SharedPixels::Forget(WindowId id) {
  auto it = attached_.find(id);
  if (it == attached_.end()) return;
  // Only a segment the server took is let go of: detaching another would be an error.
  if (it->second.confirmed || Confirm(it->second))
    xcb_shm_detach(events_.xcb(), it->second.segment);
  attached_.erase(it);
}

}  // namespace platform::x11
