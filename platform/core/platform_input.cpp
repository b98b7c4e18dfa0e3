// Input routing: the backend's calls as it translates native events, turned into queued
// messages for the window under the pointer, the capture or the focus, in logical pixels.
#include <algorithm>

#include "platform/core/platform.h"
#include "platform/core/platform_window.h"
#include "platform/core/utf8.h"

namespace platform {

WindowId Platform::HitTest(WindowId top, Point p, Point* local) const {
  const Window* w = Find(top);
  if (!w || !w->client.Contains(p)) return kNoWindow;
  WindowId hit = top;
  Point at = p;
  for (bool descended = true; descended;) {
    descended = false;
    for (WindowId c : w->children) {
      const Window* cw = Find(c);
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

void Platform::UpdateCursor(WindowId top, WindowId under) {
  Window* t = Find(top);
  if (!t) return;
  CursorSpec cursor;
  for (const Window* w = Find(under); w; w = w->top_level ? nullptr : Find(w->parent))
    if (w->cursor.stock != 0 || w->cursor.image) {
      cursor = w->cursor;
      break;
    }
  if (cursor == t->shown_cursor) return;
  t->shown_cursor = cursor;
  backend_->SetCursor(top, cursor);
}

void Platform::OnMouseButton(WindowId top, Point device, MouseButton b, bool down,
                             bool double_click, uint32_t modifiers) {
  const Point p = ToLogical(device);
  Window* t = Find(top);
  if (!t || !t->top_level) return;
  if (!t->enabled) {
    // A click on a disabled window is an attempt to activate it.
    if (down && activation_hook_) activation_hook_(top);
    return;
  }
  Point local = p;
  WindowId target = kNoWindow;
  if (capture_ != kNoWindow && TopLevelOf(capture_) == top) {
    target = capture_;
    Point o = OffsetInTop(capture_);
    local = {p.x - o.x, p.y - o.y};
  } else {
    target = HitTest(top, p, &local);
  }
  if (target == kNoWindow) return;
  MessageType type = double_click ? MessageType::kMouseDoubleClick
                     : down       ? MessageType::kMouseDown
                                  : MessageType::kMouseUp;
  queue_.push_back({.type = type,
                    .window = target,
                    .x = local.x,
                    .y = local.y,
                    .code = int32_t(b),
                    .modifiers = modifiers});
}

void Platform::OnMouseMove(WindowId top, Point device, uint32_t modifiers) {
  const Point p = ToLogical(device);
  const Window* t = Find(top);
  if (!t || !t->enabled) return;
  Point local = p;
  WindowId under = HitTest(top, p, &local);
  UpdateCursor(top, under);
  WindowId target = under;
  if (capture_ != kNoWindow && TopLevelOf(capture_) == top) {
    target = capture_;
    Point o = OffsetInTop(capture_);
    local = {p.x - o.x, p.y - o.y};
  }
  if (target == kNoWindow) return;
  // Moves coalesce: only the latest position of a run of moves matters.
  if (!queue_.empty() && queue_.back().type == MessageType::kMouseMove &&
      queue_.back().window == target)
    queue_.pop_back();
  queue_.push_back({.type = MessageType::kMouseMove,
                    .window = target,
                    .x = local.x,
                    .y = local.y,
                    .modifiers = modifiers});
}

void Platform::OnMouseWheel(WindowId top, Point device, int delta, uint32_t modifiers) {
  const Point p = ToLogical(device);
  const Window* t = Find(top);
  if (!t || !t->enabled) return;
  WindowId target = FocusOf(top);
  queue_.push_back({.type = MessageType::kMouseWheel,
                    .window = target,
                    .x = p.x,
                    .y = p.y,
                    .code = delta,
                    .modifiers = modifiers});
}

void Platform::OnKey(WindowId top, int32_t key, bool down, uint32_t modifiers,
                     const std::string& text) {
  const Window* t = Find(top);
  if (!t || !t->top_level || !t->enabled) return;
  WindowId target = FocusOf(top);
  queue_.push_back({.type = down ? MessageType::kKeyDown : MessageType::kKeyUp,
                    .window = target,
                    .code = key,
                    .modifiers = modifiers});
  if (down && !text.empty() && !(modifiers & (kCtrl | kAlt))) {
    // The character a key types follows its key-down, as one code point.
    queue_.push_back({.type = MessageType::kChar,
                      .window = target,
                      .code = int32_t(FirstCodePoint(text)),
                      .modifiers = modifiers});
  }
}

void Platform::OnActivated(WindowId top) {
  const Window* t = Find(top);
  if (!t || !t->top_level || !t->visible) return;
  if (!t->enabled) {
    if (activation_hook_) activation_hook_(top);
    return;
  }
  SetActive(top);
}

void Platform::OnDeactivated(WindowId top) { Deactivate(top); }

void Platform::OnCloseRequest(WindowId top) {
  const Window* t = Find(top);
  if (!t || !t->top_level) return;
  if (!t->enabled) {
    // A disabled window refuses to close; the attempt counts as activating it.
    if (activation_hook_) activation_hook_(top);
    return;
  }
  queue_.push_back({.type = MessageType::kCloseRequest, .window = top});
}

void Platform::OnMoved(WindowId top, Point device_origin) {
  Window* t = Find(top);
  if (!t || !t->top_level || t->device_origin == device_origin) return;
  t->device_origin = device_origin;
  const Point origin = ToLogical(device_origin);
  if (t->rect.x == origin.x && t->rect.y == origin.y) return;
  t->rect.x = origin.x;
  t->rect.y = origin.y;
  queue_.push_back({.type = MessageType::kMoved, .window = top, .x = origin.x, .y = origin.y});
}

void Platform::OnMinimized(WindowId top, bool minimized) {
  Window* t = Find(top);
  if (!t || !t->top_level) return;
  t->minimized = minimized;
  if (minimized && active_ == top) Deactivate(top);
}

void Platform::OnExposed(WindowId top, Rect r) {
  Window* t = Find(top);
  if (!t || t->backing.Empty()) return;
  // The backing store is already complete: exposing only presents it again.
  backend_->Present(top, t->backing, r);
}

void Platform::OnDestroyedOutside(WindowId top) {
  if (IsTopLevel(top)) DestroyTree(top, true);
}

bool Platform::OnRequest(WindowId top, int32_t control_id, int32_t a, int32_t b, uint32_t token) {
  if (!IsTopLevel(top)) return false;
  WindowId target = control_id == 0 ? top : ChildByControlId(top, control_id);
  if (target == kNoWindow) return false;
  queue_.push_back(
      {.type = MessageType::kRequest, .window = target, .x = int32_t(token), .arg0 = a, .arg1 = b});
  return true;
}

}  // namespace platform
