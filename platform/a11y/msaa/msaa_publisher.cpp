#include "platform/a11y/msaa/msaa_publisher.h"

#include "platform/a11y/accessible_changes.h"
#include "platform/a11y/msaa/window_accessible.h"
#include "platform/core/platform.h"

namespace platform {
namespace {

bool IsWindow(const AccessibleNode& n) {
  return n.role == AccessibleRole::kFrame || n.role == AccessibleRole::kDialog;
}

}  // namespace

MsaaPublisher::MsaaPublisher(Platform* platform, std::function<HWND(WindowId)> hwnd_of)
    : shared_(std::make_shared<MsaaShared>()), hwnd_of_(std::move(hwnd_of)) {
  shared_->platform = platform;
}

MsaaPublisher::~MsaaPublisher() { shared_->platform = nullptr; }

std::optional<LRESULT> MsaaPublisher::OnGetObject(WindowId top, WPARAM wp, LPARAM lp) {
  // Only the client area is ours; the frame, the caption and the window menu are the system's.
  if (LONG(lp) != LONG(OBJID_CLIENT) || !shared_->platform) return std::nullopt;
  const HWND hwnd = hwnd_of_(top);
  if (!hwnd || !shared_->ole.Load()) return std::nullopt;
  if (!asked_) {
    // From now on someone listens: the tree is watched, and changes are told.
    asked_ = true;
    tree_ = shared_->platform->AccessibleTree();
  }
  IAccessible* object = NewWindowAccessible(shared_, top, hwnd);
  const LRESULT r = shared_->ole.LresultFromObject(kIidAccessible, wp, object);
  object->Release();  // LresultFromObject holds its own reference
  return r;
}

void MsaaPublisher::Sync() {
  if (!asked_ || !shared_->platform) return;
  AccessibleNode before = std::move(tree_);
  tree_ = shared_->platform->AccessibleTree();
  for (const AccessibleNode& t : tree_.children)
    if (!hwnds_.count(t.id)) hwnds_[t.id] = hwnd_of_(t.id);
  for (const AccessibleChange& c : ChangesBetween(before, tree_)) {
    // The window a node lies in (in the tree it is from), and its number there.
    const AccessibleNode& tree = c.kind == AccessibleChange::kRemoved ? before : tree_;
    const AccessibleNode* top = nullptr;
    for (const AccessibleNode& t : tree.children)
      if (ChildIdOf(t, c.node->id) != -1) top = &t;
    if (!top) continue;
    const HWND hwnd = hwnds_.count(top->id) ? hwnds_[top->id] : nullptr;
    const LONG child = ChildIdOf(*top, c.node->id);
    auto notify = [&](DWORD event) {
      if (hwnd) NotifyWinEvent(event, hwnd, OBJID_CLIENT, child);
    };
    switch (c.kind) {
      case AccessibleChange::kAdded:
        // A modal window opening is a dialog starting: screen readers read it out whole.
        if (c.node->role == AccessibleRole::kDialog && hwnd)
          NotifyWinEvent(EVENT_SYSTEM_DIALOGSTART, hwnd, OBJID_WINDOW, CHILDID_SELF);
        if (!IsWindow(*c.node)) notify(EVENT_OBJECT_CREATE);
        break;
      case AccessibleChange::kRemoved:
        // The window may be gone already; the event names the native window that was.
        if (c.node->role == AccessibleRole::kDialog && hwnd)
          NotifyWinEvent(EVENT_SYSTEM_DIALOGEND, hwnd, OBJID_WINDOW, CHILDID_SELF);
        if (IsWindow(*c.node)) hwnds_.erase(c.node->id);
        break;
      case AccessibleChange::kShowing:
      case AccessibleChange::kSensitive:
        notify(EVENT_OBJECT_STATECHANGE);
        break;
      case AccessibleChange::kRenamed:
        notify(EVENT_OBJECT_NAMECHANGE);
        break;
      case AccessibleChange::kFocused:
        notify(EVENT_OBJECT_STATECHANGE);
        if (c.on) notify(EVENT_OBJECT_FOCUS);
        break;
      case AccessibleChange::kActivated:
      case AccessibleChange::kDeactivated:
        break;  // the system tells of the foreground window itself
    }
  }
}

}  // namespace platform
