// The system's visual style (a theme) for the parts we draw ourselves, through uxtheme.dll, which
// is loaded the first time a part is drawn: a system without a theme (the classic look, or Wine
// with none chosen) draws nothing here and the caller draws the classic part.
#pragma once

#include <windows.h>

#include <map>
#include <optional>

#include "platform/system/system.h"

namespace platform {

class VisualStyle {
 public:
  enum class ButtonState { kNormal = 1, kPressed = 3, kDisabled = 4, kDefault = 5 };

  VisualStyle() = default;
  ~VisualStyle();
  VisualStyle(const VisualStyle&) = delete;
  VisualStyle& operator=(const VisualStyle&) = delete;

  // A push button's background in r of the device context, for a screen of `dpi`; false when no
  // theme is active.
  bool DrawButton(HDC dc, const RECT& r, ButtonState state, UINT dpi);

 private:
  using Theme = HANDLE;
  bool Load();
  Theme ButtonTheme(UINT dpi);

  bool tried_ = false;
  std::optional<os::Library> library_;
  BOOL(WINAPI* is_theme_active_)() = nullptr;
  Theme(WINAPI* open_)(HWND, LPCWSTR) = nullptr;
  Theme(WINAPI* open_for_dpi_)(HWND, LPCWSTR, UINT) = nullptr;  // Windows 10 1703 and later
  HRESULT(WINAPI* draw_)(Theme, HDC, int, int, const RECT*, const RECT*) = nullptr;
  HRESULT(WINAPI* close_)(Theme) = nullptr;
  std::map<UINT, Theme> themes_;  // the button class's theme data, by DPI
};

}  // namespace platform
