// Windows: windows through user32 (backends/win32), text and scaled pictures through GDI. The
// sound player (winmm) and the accessibility publisher (MSAA) are not there yet: a window with a
// background sound stays silent and says so once, and screen readers see the system's view.
#include "platform/backends/system_platform.h"
#include "platform/backends/win32/win32_backend.h"
#include "platform/draw/gdi/gdi_text_engine.h"

namespace platform {

TextEngine& SystemTextEngine() {
  static GdiTextEngine engine;
  return engine;
}

std::unique_ptr<Platform> OpenSystemPlatform(std::string* why) {
  std::unique_ptr<win32::Win32Backend> backend = win32::Win32Backend::Open(why);
  if (!backend) return nullptr;
  return PlatformOver(std::move(backend));
}

std::unique_ptr<Platform> PlatformOver(std::unique_ptr<Backend> backend) {
  SystemParts parts;
  parts.text = &SystemTextEngine();
  return std::make_unique<Platform>(std::move(backend), std::move(parts));
}

}  // namespace platform
