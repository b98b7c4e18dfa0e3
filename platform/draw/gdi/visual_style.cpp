/*
 * Draws themed push-button backgrounds through uxtheme.dll, bound on first use: Load binds the
 * functions once, ButtonTheme opens and caches one theme handle per DPI, and the destructor closes
 * them. DrawButton returns false when a function, an active theme or the theme data is missing,
 * leaving the caller to draw the button itself.
 */
#include "platform/draw/gdi/visual_style.h"

#include <string>

namespace platform {
namespace {

constexpr int kPushButtonPart = 1;  // BP_PUSHBUTTON of the "BUTTON" class

template <typename F>
void Bind(const os::Library& library, const char* name, F* f) {
  *f = reinterpret_cast<F>(library.Symbol(name));
}

}  // namespace

VisualStyle::~VisualStyle() {
  for (auto& [dpi, theme] : themes_)
    if (theme) close_(theme);
}

bool VisualStyle::Load() {
  if (tried_) return draw_ != nullptr;
  tried_ = true;
  std::string why;
  library_ = os::Library::Open("uxtheme.dll", &why);
  if (!library_) return false;
  Bind(*library_, "IsThemeActive", &is_theme_active_);
  Bind(*library_, "OpenThemeData", &open_);
  Bind(*library_, "OpenThemeDataForDpi", &open_for_dpi_);
  Bind(*library_, "DrawThemeBackground", &draw_);
  Bind(*library_, "CloseThemeData", &close_);
  // open_for_dpi_ alone may be missing; lacking any other clears draw_, which marks the load
  // failed for every later call.
  if (!is_theme_active_ || !open_ || !draw_ || !close_) draw_ = nullptr;
  return draw_ != nullptr;
}

VisualStyle::Theme VisualStyle::ButtonTheme(UINT dpi) {
  auto it = themes_.find(dpi);
  if (it != themes_.end()) return it->second;
  Theme theme = open_for_dpi_ ? open_for_dpi_(nullptr, L"BUTTON", dpi) : open_(nullptr, L"BUTTON");
  // A null handle is cached too, so a failed open is not retried for that DPI.
  themes_.emplace(dpi, theme);
  return theme;
}

bool VisualStyle::DrawButton(HDC dc, const RECT& r, ButtonState state, UINT dpi) {
  if (!Load() || !is_theme_active_()) return false;
  Theme theme = ButtonTheme(dpi);
  return theme && SUCCEEDED(draw_(theme, dc, kPushButtonPart, int(state), &r, &r));
}

}  // namespace platform
