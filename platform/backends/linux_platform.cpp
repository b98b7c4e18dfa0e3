// Linux: windows through the backends below, tried in order (a Wayland session natively, X11
// through XWayland where that fails), text through Pango, cairo and fontconfig, sound through
// SDL_mixer and screen readers through ATK on the AT-SPI bus.
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/backends/bus_publisher.h"
#include "platform/backends/system_platform.h"
#include "platform/backends/x11/x11_backend.h"
#ifdef HAVE_WAYLAND_MODULE
#include "platform/backends/wayland/wayland_module.h"
#include "platform/system/system.h"
#endif
#include "platform/draw/pango/pango_text_engine.h"
#include "platform/sound/sdl/sdl_sound_player.h"

namespace platform {
namespace {

// A backend opened, and its poll()-based wait where it has one (the accessibility bus is served
// from there).
struct Opened {
  std::unique_ptr<Backend> backend;
  PollingBackend* polling = nullptr;
};

Opened OpenX11(std::string* why) {
  std::unique_ptr<x11::X11Backend> x11 = x11::X11Backend::Open(why);
  PollingBackend* polling = x11.get();
  return {std::move(x11), polling};
}

#ifdef HAVE_WAYLAND_MODULE
// The module beside the executable (the build tree), else where it is installed; by its name
// alone, in the system's library path, when the executable's place is unknown.
std::optional<os::Library> OpenWaylandModule(std::string* why) {
  const std::string dir = os::DirectoryOf(os::ExecutablePath());
  std::string path = wayland::kModuleFile;
  if (!dir.empty()) {
    path = dir + "/" + wayland::kModuleFile;
    if (!os::IsRegularFile(path))
      path = dir + "/" WAYLAND_MODULE_FROM_BIN "/" + wayland::kModuleFile;
  }
  std::string cause;
  std::optional<os::Library> module = os::Library::Open(path.c_str(), &cause);
  if (!module) *why = "the Wayland backend cannot be loaded: " + cause;
  return module;
}

Opened OpenWayland(std::string* why) {
  std::optional<os::Library> module = OpenWaylandModule(why);
  if (!module) return {};
  wayland::OpenModuleBackend open = nullptr;
  if (!module->Bind(wayland::kOpenSymbol, &open)) {
    *why =
        std::string("the Wayland backend is not this program's: it has no ") + wayland::kOpenSymbol;
    return {};
  }
  PollingBackend* polling = nullptr;
  std::unique_ptr<Backend> backend(open(os::ProgramName().c_str(), why, &polling));
  if (!backend) return {};
  // Its code runs as long as the backend, and its threads (libdecor's) may outlive it.
  module->Keep();
  return {std::move(backend), polling};
}
#endif

bool AlwaysTried() { return true; }

#ifdef HAVE_WAYLAND_MODULE
bool InWaylandSession() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return (name && *name) || std::getenv("WAYLAND_SOCKET");
}
#endif

// The backends this build has, in the order they are tried. LANSHAJI_BACKEND names one (as
// GDK_BACKEND does for GTK): only that one is tried. Otherwise a backend is tried where its
// session is there: outside a Wayland session only X11 is, and only X11's failure is told.
struct BackendRow {
  const char* name;
  Opened (*open)(std::string* why);
  bool (*session)();
};
constexpr BackendRow kBackends[] = {
#ifdef HAVE_WAYLAND_MODULE
    {"wayland", OpenWayland, InWaylandSession},
#endif
    {"x11", OpenX11, AlwaysTried},
};

// Where the code that runs while the program waits for events ends, when the executable is
// linked with it first (cmake/hot_code.ld); null otherwise.
extern "C" __attribute__((weak, visibility("hidden"))) const char lanshaji_waiting_code_end[];

SystemParts Parts(PollingBackend* polling) {
  SystemParts parts;
  parts.text = &SystemTextEngine();
  parts.open_sound = [](std::string* why) -> std::unique_ptr<SoundPlayer> {
    return SdlSoundPlayer::Open(why);
  };
  // The code that started the program does not run again.
  parts.start_up_over = [] { os::ReleaseExecutablePages(lanshaji_waiting_code_end); };
  if (polling) {
    // Only when someone listens (bus_publisher.h): otherwise ATK and its bridge are never loaded.
    parts.start_accessibility = [polling](Platform& p) { return StartBusPublisher(p, polling); };
  }
  return parts;
}

}  // namespace

TextEngine& SystemTextEngine() {
  static PangoTextEngine engine;
  return engine;
}

std::unique_ptr<Platform> OpenSystemPlatform(std::string* why) {
  const char* named = std::getenv("LANSHAJI_BACKEND");
  if (named && !*named) named = nullptr;
  std::string built, first_why;
  for (const BackendRow& row : kBackends) {
    built += std::string(built.empty() ? "" : ", ") + row.name;
    if (named ? std::string(named) != row.name : !row.session()) continue;
    std::string row_why;
    Opened opened = row.open(&row_why);
    if (opened.backend) {
      PollingBackend* polling = opened.polling;
      return std::make_unique<Platform>(std::move(opened.backend), Parts(polling));
    }
    // What the first backend tried says is what the user can act on.
    if (first_why.empty()) first_why = row_why;
  }
  *why = !first_why.empty() ? first_why
         : named            ? "LANSHAJI_BACKEND names \"" + std::string(named) +
                       "\", which this build does not have (it has " + built + ")"
                 : "this build has no backend for windows";
  return nullptr;
}

std::unique_ptr<Platform> PlatformOver(std::unique_ptr<Backend> backend) {
  return std::make_unique<Platform>(std::move(backend), Parts(nullptr));
}

}  // namespace platform
