// Windows: windows through user32 (backends/win32), text and scaled pictures through GDI, sound
// through winmm (loaded on the first sound), screen readers through MSAA (COM and oleacc loaded
// when one first asks).
#include "platform/a11y/msaa/msaa_publisher.h"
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

// The MSAA publisher, answering the backend's WM_GETOBJECT for as long as it lives.
class ObjectPublisher final : public AccessibilityPublisher {
 public:
  ObjectPublisher(Platform& platform, win32::Win32Backend* win32)
      : msaa_(&platform, [win32](WindowId id) { return win32->NativeWindowOf(id); }),
        win32_(win32) {
    win32_->SetObjectProvider(
        [this](WindowId id, WPARAM wp, LPARAM lp) { return msaa_.OnGetObject(id, wp, lp); });
  }
  ~ObjectPublisher() override { win32_->SetObjectProvider(nullptr); }
  void Sync() override { msaa_.Sync(); }

 private:
  MsaaPublisher msaa_;
  win32::Win32Backend* win32_;
};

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
  parts.start_accessibility = [win32 = backend.get()](Platform& p) {
    return std::make_unique<ObjectPublisher>(p, win32);
  };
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
