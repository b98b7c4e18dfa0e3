// Publishes the platform's accessible tree to Windows screen readers through MSAA, which UI
// Automation clients (Narrator) read through the system's proxy too: each top-level window
// answers WM_GETOBJECT for its client area with an IAccessible whose children are the window's
// labels and button, in reading order; changes become WinEvents (focus, name, state, the start
// and end of a dialog). COM and oleacc are loaded when an assistive technology first asks for a
// window's object: until then nothing is loaded and the tree is not even looked at.
#pragma once

#include <windows.h>
// The platform's DrawText methods, not the macro that names DrawTextW.
#undef DrawText

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/a11y/accessible.h"

namespace platform {

class Platform;

class MsaaPublisher final : public AccessibilityPublisher {
 public:
  // hwnd_of: the native window of a top-level window, or null.
  MsaaPublisher(Platform* platform, std::function<HWND(WindowId)> hwnd_of);
  ~MsaaPublisher() override;
  MsaaPublisher(const MsaaPublisher&) = delete;
  MsaaPublisher& operator=(const MsaaPublisher&) = delete;

  // WM_GETOBJECT for a top-level window: the answer, or nothing for the system's own handling.
  std::optional<LRESULT> OnGetObject(WindowId top, WPARAM wp, LPARAM lp);
  void Sync() override;

 private:
  std::shared_ptr<struct MsaaShared> shared_;  // with the objects handed out
  bool asked_ = false;                         // an assistive technology has asked for an object
  std::function<HWND(WindowId)> hwnd_of_;
  AccessibleNode tree_;             // as last told
  std::map<WindowId, HWND> hwnds_;  // of the windows in it: a window gone is still named
};

}  // namespace platform
