// Input routing: the backend's calls as it translates native events, turned into queued
// messages for the window under the pointer, the capture or the focus, in logical pixels.
#include <algorithm>

#include "platform/base/utf8.h"
#include "platform/core/platform.h"
#include "platform/core/window_table.h"

namespace platform {
namespace {

// A pointer drawn in logical pixels is shown as many device pixels wide as the scale, each pixel
// the block of device pixels it covers (as borders and focus dots are) so that its outline stays
// sharp; its hot spot moves with it. Stock pointers come from the system at the size it asks for.
CursorSpec AtScale(CursorSpec cursor, Scale scale) {
  if (!cursor.image || scale.IsOne()) return cursor;
  const Image& from = *cursor.image;
  auto to = std::make_shared<Image>(scale.ToDevice(from.width), scale.ToDevice(from.height));
  for (int y = 0; y < to->height; ++y)
    for (int x = 0; x < to->width; ++x)
      to->At(x, y) = from.At(scale.ToLogical(x), scale.ToLogical(y));
  cursor.image = std::move(to);
  cursor.hot_spot = scale.ToDevice(cursor.hot_spot);
  return cursor;
}

}  // namespace

WindowId InputRouter::HitTest(WindowId top, Point p, Point* local) const {
  const WindowRecord* w = p_.Find(top);
  if (!w || !w->client.Contains(p)) return kNoWindow;
  WindowId hit = top;
  Point at = p;
  for (bool descended = true; descended;) {
    descended = false;
    for (WindowId c : w->children) {
      const WindowRecord* cw = p_.Find(c);
      if (cw && cw->visible && cw->rect.Contains(at)) {
        at = {at.x - cw->rect.x, at.y - cw->rect.y};
        hit = c;
        w = cw;
        descended = true;
        break;
      }
    }
  }
  *local = at;
  return hit;
}

void InputRouter::UpdateCursor(WindowId top, WindowId under) {
  WindowRecord* t = p_.Find(top);
  if (!t) return;
  // The pointer of the window under it, else of the nearest window it lies in that has one.
  const WindowRecord* with_cursor = p_.FirstUp(under, [](const WindowRecord& w) {
    return w.cursor.stock != StockPointer::kNone || w.cursor.image;
  });
  const CursorSpec cursor = with_cursor ? with_cursor->cursor : CursorSpec{};
  if (cursor == t->shown_cursor) return;
  t->shown_cursor = cursor;
  p_.backend_->SetCursor(top, AtScale(cursor, t->scale));
}

void InputRouter::OnMouseButton(WindowId top, Point device, MouseButton b, bool down,
                                bool double_click, uint32_t modifiers) {
  WindowRecord* t = p_.Find(top);
  if (!t || !t->top_level) return;
  const Point p = t->scale.ToLogical(device);
  if (!t->enabled) {
    // A click on a disabled window is an attempt to activate it.
    if (down && p_.activation_hook_) p_.activation_hook_(top);
    return;
  }
  Point local = p;
  WindowId target = kNoWindow;
  if (p_.capture_ != kNoWindow && p_.TopLevelOf(p_.capture_) == top) {
    target = p_.capture_;
    Point o = p_.OffsetInTop(p_.capture_);
    local = {p.x - o.x, p.y - o.y};
  } else {
    target = HitTest(top, p, &local);
  }
  if (target == kNoWindow) return;
  MessageType type = double_click ? MessageType::kMouseDoubleClick
                     : down       ? MessageType::kMouseDown
                                  : MessageType::kMouseUp;
  p_.queue_.push_back({.type = type,
                       .window = target,
                       .x = local.x,
                       .y = local.y,
                       .code = int32_t(b),
                       .modifiers = modifiers});
}

void InputRouter::OnMouseMove(WindowId top, Point device, uint32_t modifiers) {
  const WindowRecord* t = p_.Find(top);
  if (!t || !t->enabled) return;
  const Point p = t->scale.ToLogical(device);
  Point local = p;
  WindowId under = HitTest(top, p, &local);
  UpdateCursor(top, under);
  WindowId target = under;
  if (p_.capture_ != kNoWindow && p_.TopLevelOf(p_.capture_) == top) {
    target = p_.capture_;
    Point o = p_.OffsetInTop(p_.capture_);
    local = {p.x - o.x, p.y - o.y};
  }
  if (target == kNoWindow) return;
  // Moves coalesce: only the latest position of a run of moves matters.
  if (!p_.queue_.empty() && p_.queue_.back().type == MessageType::kMouseMove &&
      p_.queue_.back().window == target)
    p_.queue_.pop_back();
  p_.queue_.push_back({.type = MessageType::kMouseMove,
                       .window = target,
                       .x = local.x,
                       .y = local.y,
                       .modifiers = modifiers});
}

void InputRouter::OnMouseWheel(WindowId top, Point device, int delta, uint32_t modifiers) {
  const WindowRecord* t = p_.Find(top);
  if (!t || !t->enabled) return;
  const Point p = t->scale.ToLogical(device);
  WindowId target = p_.FocusOf(top);
  p_.queue_.push_back({.type = MessageType::kMouseWheel,
                       .window = target,
                       .x = p.x,
                       .y = p.y,
                       .code = delta,
                       .modifiers = modifiers});
}

void InputRouter::OnKey(WindowId top, int32_t key, bool down, uint32_t modifiers,
                        const std::string& text) {
  const WindowRecord* t = p_.Find(top);
  if (!t || !t->top_level || !t->enabled) return;
  WindowId target = p_.FocusOf(top);
  p_.queue_.push_back({.type = down ? MessageType::kKeyDown : MessageType::kKeyUp,
                       .window = target,
                       .code = key,
                       .modifiers = modifiers});
  if (down && !text.empty() && !(modifiers & (kCtrl | kAlt))) {
    // The character a key types follows its key-down, as one code point.
    p_.queue_.push_back({.type = MessageType::kChar,
                         .window = target,
                         .code = int32_t(FirstCodePoint(text)),
                         .modifiers = modifiers});
  }
}

void InputRouter::OnActivated(WindowId top) {
  const WindowRecord* t = p_.Find(top);
  if (!t || !t->top_level || !t->visible) return;
  if (!t->enabled) {
    if (p_.activation_hook_) p_.activation_hook_(top);
    return;
  }
  p_.SetActive(top);
}

void InputRouter::OnDeactivated(WindowId top) { p_.Deactivate(top); }

void InputRouter::OnCloseRequest(WindowId top) {
  const WindowRecord* t = p_.Find(top);
  if (!t || !t->top_level) return;
  if (!t->enabled) {
    // A disabled window refuses to close; the attempt counts as activating it.
    if (p_.activation_hook_) p_.activation_hook_(top);
    return;
  }
  p_.queue_.push_back({.type = MessageType::kCloseRequest, .window = top});
}

void InputRouter::OnMoved(WindowId top, Point device_origin) {
  WindowRecord* t = p_.Find(top);
  if (!t || !t->top_level || t->device_origin == device_origin) return;
  t->device_origin = device_origin;
  const Point origin = t->scale.ToLogical(device_origin);
  if (t->rect.x == origin.x && t->rect.y == origin.y) return;
  t->rect.x = origin.x;
  t->rect.y = origin.y;
  p_.queue_.push_back({.type = MessageType::kMoved, .window = top, .x = origin.x, .y = origin.y});
}

void InputRouter::OnScaleChanged(WindowId top, Scale scale, Rect suggested) {
  const WindowRecord* t = p_.Find(top);
  if (!t || !t->top_level || t->scale == scale) return;
  p_.Rescale(top, scale, suggested);
}

void InputRouter::OnMinimized(WindowId top, bool minimized) {
  WindowRecord* t = p_.Find(top);
  if (!t || !t->top_level) return;
  t->minimized = minimized;
  if (minimized && p_.active_ == top) p_.Deactivate(top);
}

void InputRouter::OnExposed(WindowId top, Rect r) {
  WindowRecord* t = p_.Find(top);
  if (!t || t->backing.Empty()) return;
  // The backing store is already complete: exposing only presents it again.
  p_.backend_->Present(top, t->backing, r);
}

void InputRouter::OnDestroyedOutside(WindowId top) {
  if (p_.IsTopLevel(top)) p_.DestroyTree(top, true);
}

WindowId InputRouter::RequestTarget(WindowId top, int32_t control_id) const {
  if (!p_.IsTopLevel(top)) return kNoWindow;
  return control_id == 0 ? top : p_.ChildByControlId(top, control_id);
}

bool InputRouter::OnRequest(WindowId top, int32_t control_id, int32_t a, int32_t b,
                            uint32_t token) {
  const WindowId target = RequestTarget(top, control_id);
  if (target == kNoWindow) return false;
  p_.queue_.push_back(
      {.type = MessageType::kRequest, .window = target, .x = int32_t(token), .arg0 = a, .arg1 = b});
  return true;
}

void InputRouter::RunQueued() { p_.RunQueued(); }

std::optional<int32_t> InputRouter::OnRequestNow(WindowId top, int32_t control_id, int32_t a,
                                                 int32_t b) {
  const WindowId target = RequestTarget(top, control_id);
  if (target == kNoWindow) return std::nullopt;
  return p_.Deliver(target,
                    {.type = MessageType::kRequest, .window = target, .arg0 = a, .arg1 = b});
}

}  // namespace platform
