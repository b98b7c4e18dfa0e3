#include "platform/backends/win32/dpi_functions.h"

#include <map>
#include <optional>
#include <string>

#include "platform/system/system.h"

namespace platform::win32 {
namespace {

// Windows 10 1607's names for a thread's awareness, which the Windows 7 headers do not declare.
using AwarenessContext = HANDLE;
const auto kPerMonitorV2 = reinterpret_cast<AwarenessContext>(intptr_t(-4));
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

}  // namespace

DpiFunctions::Binder DpiFunctions::SystemBinder() {
  return [](const char* library, const char* function) -> void* {
    // Each library once, kept open: the functions found in it are called for as long as the
    // process runs.
    static std::map<std::string, std::optional<os::Library>> opened;
    auto it = opened.find(library);
    if (it == opened.end()) {
      it = opened.emplace(library, os::Library::Open(library, nullptr)).first;
      if (it->second) it->second->Keep();
    }
    return it->second ? it->second->Symbol(function) : nullptr;
  };
}

DpiFunctions::DpiFunctions(const Binder& bind) {
  adjust_for_dpi_ = reinterpret_cast<AdjustForDpi>(bind("user32.dll", "AdjustWindowRectExForDpi"));
  monitor_dpi_ = reinterpret_cast<MonitorDpiOf>(bind("shcore.dll", "GetDpiForMonitor"));
  using ThreadAwareness = AwarenessContext(WINAPI*)();
  using SameAwareness = BOOL(WINAPI*)(AwarenessContext, AwarenessContext);
  const auto thread_awareness =
      reinterpret_cast<ThreadAwareness>(bind("user32.dll", "GetThreadDpiAwarenessContext"));
  const auto same =
      reinterpret_cast<SameAwareness>(bind("user32.dll", "AreDpiAwarenessContextsEqual"));
  // Frames follow each window's DPI only under per-monitor v2, which only a system that has
  // these functions gives; per-monitor v1 and system awareness draw them at the system DPI.
  per_monitor_v2_ =
      adjust_for_dpi_ && thread_awareness && same && same(thread_awareness(), kPerMonitorV2);
  HDC screen = GetDC(nullptr);
  if (screen) {
    system_dpi_ = UINT(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
  }
}

RECT DpiFunctions::WindowRectFor(RECT client, DWORD style, DWORD ex_style, UINT window_dpi) const {
  RECT r = client;
  if (per_monitor_v2_)
    adjust_for_dpi_(&r, style, FALSE, ex_style, window_dpi);
  else
    AdjustWindowRectEx(&r, style, FALSE, ex_style);  // the system DPI's frame
  return r;
}

UINT DpiFunctions::MonitorDpi(HMONITOR monitor) const {
  UINT x = 0, y = 0;
  if (monitor_dpi_ && monitor_dpi_(monitor, kEffectiveDpi, &x, &y) == S_OK && x > 0) return x;
  return system_dpi_;
}

}  // namespace platform::win32
