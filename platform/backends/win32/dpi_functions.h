// The DPI functions that Windows 7 lacks, found at run time, each with the fallback that keeps
// the windows right where the system has not got it. The manifest decides the process's
// awareness: per-monitor v2 on Windows 10 1703 and later (frames drawn at each window's DPI),
// per-monitor on 8.1 to 10 1607 (the client area follows the monitor's DPI, the frame keeps the
// system's), the system DPI on 7 and 8.
#pragma once

#include <windows.h>

#include <functional>

namespace platform::win32 {

class DpiFunctions {
 public:
  // The address of a function of a system library, or null when the system lacks either.
  using Binder = std::function<void*(const char* library, const char* function)>;
  // The binder of the running system: the library opened from the system's directory (and kept
  // for the rest of the process), the function looked up by name.
  static Binder SystemBinder();

  explicit DpiFunctions(const Binder& bind);

  // The DPI the system draws a window's frame at when its client area is at `window_dpi`: that
  // DPI under per-monitor v2, the system DPI otherwise.
  UINT FrameDpi(UINT window_dpi) const { return per_monitor_v2_ ? window_dpi : system_dpi_; }
  // The window rectangle around a client rectangle, for a window at `window_dpi`.
  RECT WindowRectFor(RECT client, DWORD style, DWORD ex_style, UINT window_dpi) const;
  // The DPI of a monitor: its own where the system tells each monitor's (8.1 and later), the
  // system DPI, which every monitor has on 7 and 8.
  UINT MonitorDpi(HMONITOR monitor) const;
  UINT system_dpi() const { return system_dpi_; }
  bool per_monitor_v2() const { return per_monitor_v2_; }

 private:
  using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);  // 10 1607
  using MonitorDpiOf = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);    // shcore, 8.1
  AdjustForDpi adjust_for_dpi_ = nullptr;
  MonitorDpiOf monitor_dpi_ = nullptr;
  UINT system_dpi_ = USER_DEFAULT_SCREEN_DPI;
  bool per_monitor_v2_ = false;
};

}  // namespace platform::win32
