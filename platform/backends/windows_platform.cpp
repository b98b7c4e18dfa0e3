// Windows: windows through user32 (backends/win32), text and scaled pictures through GDI, sound
// through winmm (loaded on the first sound). The accessibility publisher (MSAA) is not there yet:
// screen readers see the system's view.
#include "platform/backends/system_platform.h"
#include "platform/backends/win32/win32_backend.h"
#include "platform/draw/gdi/gdi_text_engine.h"
#include "platform/sound/winmm/winmm_sound_player.h"
#include "platform/system/utf16.h"

namespace platform {

TextEngine& SystemTextEngine() {
  static GdiTextEngine engine;
  return engine;
}

namespace {

SystemParts Parts() {
  SystemParts parts;
  parts.text = &SystemTextEngine();
  parts.open_sound = [](std::string* why) -> std::unique_ptr<SoundPlayer> {
    return WinmmSoundPlayer::Open(why);
  };
  return parts;
}

}  // namespace

std::unique_ptr<Platform> OpenSystemPlatform(std::string* why) {
  std::unique_ptr<win32::Win32Backend> backend = win32::Win32Backend::Open(why);
  if (!backend) return nullptr;
  SystemParts parts = Parts();
  // The system's own box with the error icon, owned by the active window so that it stays above.
  parts.error_box = [](std::string_view title, std::string_view message) {
    MessageBoxW(GetActiveWindow(), os::Utf8ToUtf16(message).c_str(), os::Utf8ToUtf16(title).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  };
  return std::make_unique<Platform>(std::move(backend), std::move(parts));
}

std::unique_ptr<Platform> PlatformOver(std::unique_ptr<Backend> backend) {
  return std::make_unique<Platform>(std::move(backend), Parts());
}

}  // namespace platform
