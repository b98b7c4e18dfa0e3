// Building a window from its description: the window with its frame, caption, place, icon,
// owner and shape, then its controls in reverse stored order, stacked by stored order.
#include <cmath>

#include "platform/draw/metrics.h"
#include "platform/picture/decode.h"
#include "runtime/shapes.h"
#include "runtime/units.h"

namespace runtime {

std::unique_ptr<platform::WindowHandler> MakeControlUnit(Runtime& rt, uint32_t number,
                                                         const Unit& unit) {
  const KindInfo* kind = FindKind(unit.kind);
  return kind && kind->make_control ? kind->make_control(rt, number, unit) : nullptr;
}

namespace {

using platform::Rect;

platform::WindowStyle StyleOf(const Unit& own, bool owned, bool modal) {
  // Frame and caption from the border style, the title and the control box.
  using Border = window::BorderStyle;
  const Border border = own.Picked<Border>(window::kBorderStyle);
  const bool control_box = own.Int(window::kControlBox) != 0;
  platform::WindowStyle s;
  s.frame = border == Border::kNone ? platform::FrameKind::kNone
            : (border == Border::kSizable || border == Border::kSizableTool ||
               border == Border::kSizableSunken)
                ? platform::FrameKind::kSizable
                : platform::FrameKind::kFixed;
  s.tool_window = border == Border::kSizableTool || border == Border::kFixedTool;
  s.client_edge = border == Border::kSizableSunken || border == Border::kFixedSunken;
  s.caption = border != Border::kNone && (!own.Text(window::kTitle).empty() || control_box);
  s.system_menu = s.caption && control_box;
  // The minimise and maximise buttons follow their own settings on any caption bar, with or
  // without the control box.
  s.minimize_box = s.caption && own.Int(window::kMinimizeButton) != 0;
  s.maximize_box = s.caption && own.Int(window::kMaximizeButton) != 0;
  s.movable = own.Int(window::kMovable) != 0;
  s.taskbar_button = !owned;
  s.topmost = own.Int(window::kAlwaysOnTop) != 0;
  s.modal = modal;
  return s;
}

// Centred: the integer formula inside the primary monitor's rectangle; a window larger than the
// monitor starts left of or above it by half the difference, rounded toward zero.
Rect PlacementOf(const Unit& own, Rect monitor) {
  const int w = own.Int(common::kWidth), h = own.Int(common::kHeight);
  if (own.Picked<window::StartPosition>(window::kStartPosition) == window::StartPosition::kCentred)
    return {monitor.x + (monitor.w - w) / 2, monitor.y + (monitor.h - h) / 2, w, h};
  return {own.Int(common::kLeft), own.Int(common::kTop), w, h};
}

// On a scaled screen the icons are taken that many times larger, from the larger images the
// icon holds: the window manager shows them at the same size to the eye.
std::shared_ptr<const platform::Icons> IconsOf(const Unit& own, const Bytes* default_icon,
                                               platform::Scale scale) {
  const Bytes& own_icon = own.Data(window::kIcon);
  const Bytes* source = !own_icon.empty() ? &own_icon : default_icon;
  if (!source || source->empty()) return nullptr;
  auto big = platform::IconImageForSize(*source, scale.ToDevice(platform::kBigIconSize));
  auto small = platform::IconImageForSize(*source, scale.ToDevice(platform::kSmallIconSize));
  if (!big || !small) return nullptr;
  return std::make_shared<platform::Icons>(platform::Icons{std::move(*big), std::move(*small)});
}

platform::CursorSpec CursorOf(const Unit& unit) {
  platform::CursorSpec spec;
  const Value& v = unit.Setting(common::kMousePointer);
  if (std::holds_alternative<int32_t>(v)) {
    const int32_t n = std::get<int32_t>(v);  // the loader allows only the stock numbers
    if (n > 0 && n <= platform::kLastStockPointer) spec.stock = platform::StockPointer(n);
    return spec;
  }
  auto cursor = platform::DecodeCursor(std::get<Bytes>(v));
  if (!cursor) return spec;
  spec.image = std::make_shared<platform::Image>(std::move(cursor->image));
  spec.hot_spot = cursor->hot_spot;
  return spec;
}

// The top-level window of a form, created hidden at exactly its stored outer size.
platform::WindowId CreateFormWindow(Runtime& rt, const FormDescription& form,
                                    platform::WindowId owner, bool modal) {
  platform::Platform& p = rt.platform();
  const Unit& own = form.Own();
  const bool owned = owner != platform::kNoWindow;
  platform::TopLevelSpec spec{own.Text(window::kTitle), own.Text(window::kClassName),
                              StyleOf(own, owned, modal), PlacementOf(own, p.PrimaryMonitor()),
                              owner};
  spec.centred =
      own.Picked<window::StartPosition>(window::kStartPosition) == window::StartPosition::kCentred;
  spec.icons = IconsOf(own, rt.DefaultIcon(), p.ScreenScale());
  spec.handler = MakeWindowUnit(rt, form.window_number);
  platform::WindowId id = p.CreateTopLevel(std::move(spec));
  if (!id) return platform::kNoWindow;
  // The system may have chosen another size: the outer size is exactly the stored one.
  Rect outer = p.OuterRect(id);
  if (outer.w != own.Int(common::kWidth) || outer.h != own.Int(common::kHeight))
    p.Move(id, {outer.x, outer.y, own.Int(common::kWidth), own.Int(common::kHeight)});
  return p.Exists(id) ? id : platform::kNoWindow;
}

// The form's controls as hidden child windows of top, recorded in the loaded window as each is
// made (its handlers may look for it at once); false when one cannot be made.
bool CreateControls(Runtime& rt, const FormDescription& form, platform::WindowId top) {
  platform::Platform& p = rt.platform();
  // Controls from the last stored to the first, identifiers 100, 110, ... in that order.
  int32_t control_id = 100;
  for (size_t i = form.units.size() - 1; i >= 1; --i, control_id += 10) {
    const Unit& u = form.units[i];
    auto handler = MakeControlUnit(rt, form.window_number, u);
    if (!handler) return false;
    platform::WindowId child = p.CreateChild(
        {top,
         {u.Int(common::kLeft), u.Int(common::kTop), u.Int(common::kWidth), u.Int(common::kHeight)},
         control_id,
         u.Int(common::kDisabled) == 1,
         u.takes_focus,
         std::move(handler)});
    LoadedWindow* w = rt.Loaded(form.window_number);
    if (!child || !w) return false;
    w->controls[i] = child;
  }
  return true;
}

// What a built window needs before it shows: its controls stacked in stored order, the mouse
// pointers, the shape, the visible controls shown, and its background sound.
void FinishWindow(platform::Platform& p, const FormDescription& form,
                  const std::vector<platform::WindowId>& controls) {
  const Unit& own = form.Own();
  const platform::WindowId id = controls[0];
  // Stored order is stacking order: the first stored on top, each next one beneath the last.
  for (size_t i = 1; i < form.units.size(); ++i)
    p.PlaceBelow(controls[i], i == 1 ? platform::kNoWindow : controls[i - 1]);
  for (size_t i = 0; i < form.units.size(); ++i) p.SetCursor(controls[i], CursorOf(form.units[i]));
  if (int shape = own.Int(window::kShape); shape != 0) {
    Rect outer_now = p.OuterRect(id);
    Rect client = platform::ClientRectFor(*p.Style(id), outer_now);
    p.SetShape(id, ShapeSpans(shape, outer_now.w, outer_now.h, outer_now.x - client.x,
                              outer_now.y - client.y));
  }
  for (size_t i = 1; i < form.units.size(); ++i)
    if (form.units[i].Int(common::kVisible) == 1)
      p.Show(controls[i], platform::ShowMode::kNoActivate);
  // Every window of a form is top-level: its background sound starts now (mode 0 repeats, 1
  // plays once, 2 leaves it unstarted) and ends with the window.
  const auto& sound = own.Data(window::kBackgroundSound);
  if (const int64_t mode = own.Int(window::kSoundPlayMode); !sound.empty() && mode != 2)
    p.StartSound(id, sound, mode == 0);
}

}  // namespace

bool Runtime::Build(const FormDescription& form, platform::WindowId owner, bool explicit_owner,
                    bool modal) {
  const platform::WindowId id = CreateFormWindow(*this, form, owner, modal);
  if (!id) return false;
  LoadedWindow& w = loaded_windows_[form.window_number];
  w = LoadedWindow{form.window_number, &form, id, explicit_owner};
  w.controls.assign(form.units.size(), platform::kNoWindow);
  w.controls[0] = id;
  if (!CreateControls(*this, form, id)) {
    platform_->Destroy(id);
    loaded_windows_.erase(form.window_number);
    return false;
  }
  // A copy: a handler run while the window finishes may end it.
  const std::vector<platform::WindowId> controls = loaded_windows_[form.window_number].controls;
  FinishWindow(*platform_, form, controls);
  return true;
}

}  // namespace runtime
