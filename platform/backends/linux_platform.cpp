// Linux: windows through X11 (XWayland in a Wayland session), text through Pango, cairo and
// fontconfig, sound through SDL_mixer and screen readers through ATK on the AT-SPI bus.
#include "platform/a11y/atk_publisher.h"
#include "platform/backends/system_platform.h"
#include "platform/backends/x11/x11_backend.h"
#include "platform/draw/pango/pango_text_engine.h"
#include "platform/sound/sdl/sdl_sound_player.h"

namespace platform {
namespace {

// The ATK publisher, served from the X backend's wait for as long as it lives.
class BusPublisher final : public AccessibilityPublisher {
 public:
  BusPublisher(std::unique_ptr<AtkPublisher> atk, x11::X11Backend* x11)
      : atk_(std::move(atk)), x11_(x11) {
    x11_->SetWaitSource(atk_.get());
  }
  ~BusPublisher() override { x11_->SetWaitSource(nullptr); }
  void Sync() override { atk_->Sync(); }

 private:
  std::unique_ptr<AtkPublisher> atk_;
  x11::X11Backend* x11_;
};

SystemParts Parts(x11::X11Backend* x11) {
  SystemParts parts;
  parts.text = &SystemTextEngine();
  parts.open_sound = [](std::string* why) -> std::unique_ptr<SoundPlayer> {
    return SdlSoundPlayer::Open(why);
  };
  if (x11) {
    // Only when the display names a bus: without one nothing more is loaded, asked or woken for.
    parts.start_accessibility = [x11](Platform& p) -> std::unique_ptr<AccessibilityPublisher> {
      if (!x11->HasAccessibilityBus()) return nullptr;
      auto atk = AtkPublisher::Start(&p);
      if (!atk) return nullptr;
      return std::make_unique<BusPublisher>(std::move(atk), x11);
    };
  }
  return parts;
}

}  // namespace

TextEngine& SystemTextEngine() {
  static PangoTextEngine engine;
  return engine;
}

std::unique_ptr<Platform> OpenSystemPlatform(std::string* why) {
  std::unique_ptr<x11::X11Backend> x11 = x11::X11Backend::Open(why);
  if (!x11) return nullptr;
  x11::X11Backend* raw = x11.get();
  return std::make_unique<Platform>(std::move(x11), Parts(raw));
}

std::unique_ptr<Platform> PlatformOver(std::unique_ptr<Backend> backend) {
  return std::make_unique<Platform>(std::move(backend), Parts(nullptr));
}

}  // namespace platform
