// Linux: windows through X11 (XWayland in a Wayland session), text through Pango, cairo and
// fontconfig, sound through SDL_mixer and screen readers through ATK on the AT-SPI bus.
#include "platform/backends/bus_publisher.h"
#include "platform/backends/system_platform.h"
#include "platform/backends/x11/x11_backend.h"
#include "platform/draw/pango/pango_text_engine.h"
#include "platform/sound/sdl/sdl_sound_player.h"

namespace platform {
namespace {

SystemParts Parts(x11::X11Backend* x11) {
  SystemParts parts;
  parts.text = &SystemTextEngine();
  parts.open_sound = [](std::string* why) -> std::unique_ptr<SoundPlayer> {
    return SdlSoundPlayer::Open(why);
  };
  if (x11) {
    // Only when someone listens (bus_publisher.h): otherwise ATK and its bridge are never loaded.
    parts.start_accessibility = [x11](Platform& p) { return StartBusPublisher(p, x11); };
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
