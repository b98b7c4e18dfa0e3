// The queue of posted messages, and the quit request that ends the loop after them.
#pragma once

#include <deque>
#include <optional>

#include "platform/core/message.h"

namespace platform {

class MessageQueue {
 public:
  // Queues a message for the loop.
  void Post(const Message& m) { queue_.push_back(m); }
  // Ends the loop with exit_code once the messages queued before it are handled.
  void PostQuit(int32_t exit_code) {
    quit_pending_ = true;
    quit_code_ = exit_code;
  }
  bool HasPendingMessages() const { return !queue_.empty() || quit_pending_; }

 protected:
  // The next message (true), or the quit request as a kQuit message (false); nothing when
  // neither is pending.
  std::optional<bool> TakeNext(Message* m) {
    if (!queue_.empty()) {
      *m = queue_.front();
      queue_.pop_front();
      return true;
    }
    if (!quit_pending_) return std::nullopt;
    quit_pending_ = false;
    *m = {.type = MessageType::kQuit, .code = quit_code_};
    return false;
  }
  // The messages queued for a window that is going; each request among them is handed to
  // `dropped_request` (its token), which must see that nothing waits for it any more.
  template <typename F>
  void DropMessagesFor(WindowId id, F&& dropped_request) {
    std::erase_if(queue_, [&](const Message& m) {
      if (m.window != id) return false;
      if (m.type == MessageType::kRequest) dropped_request(uint32_t(m.x));
      return true;
    });
  }
  std::deque<Message> queue_;  // input routing coalesces mouse moves at its back

 private:
  bool quit_pending_ = false;
  int32_t quit_code_ = 0;
};

}  // namespace platform
