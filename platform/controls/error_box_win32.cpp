// The error message box on Windows: the system's own, with the error icon, owned by the active
// window so that it stays above it. MessageBoxW runs its own loop until the user dismisses it; a
// quit posted to the platform meanwhile waits in the platform's queue.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/controls/error_box.h"
#include "platform/system/utf16.h"

namespace platform {

void ShowErrorBox(Platform* p, std::string_view title, std::string_view message) {
  std::fprintf(stderr, "%.*s: %.*s\n", int(title.size()), title.data(), int(message.size()),
               message.data());
  if (!p) return;
  MessageBoxW(GetActiveWindow(), os::Utf8ToUtf16(message).c_str(), os::Utf8ToUtf16(title).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace platform
