// Painting: backing stores at device size, invalidation, walking a window tree into its
// backing store and presenting it, and reading the pixels back.
#include <algorithm>

#include "platform/core/platform.h"
#include "platform/core/window_table.h"

namespace platform {

void Platform::ResizeBacking(Window* w) {
  int width = std::max(w->client.w + 2 * w->edge, 1),
      height = std::max(w->client.h + 2 * w->edge, 1);
  w->backing = Image(w->scale.ToDevice(width), w->scale.ToDevice(height), os::PixelUse::kShown);
  w->damage = {0, 0, width, height};
  backend_->BackingMade(w->id, w->backing);
}

void Platform::Invalidate(WindowId id) {
  if (const Window* w = Find(id)) Invalidate(id, w->client);
}

void Platform::Invalidate(WindowId id, Rect r) {
  WindowId top = TopLevelOf(id);
  Window* t = Find(top);
  if (!t || t->backing.Empty()) return;
  Point o = OffsetInTop(id);
  Rect in_backing = r.Translated(o.x + t->edge, o.y + t->edge);
  t->damage = t->damage.Union(in_backing);
}

void Platform::PaintTree(WindowId id, Image& backing, Point origin, Rect clip) {
  // Children are painted after their parent, bottom of the stacking order first, each clipped
  // to its rectangle: what lies on top is painted last.
  Window* w = Find(id);
  if (!w) return;
  const Rect own_clip = clip.Translated(-origin.x, -origin.y).Intersect(w->client);
  // Under an opaque child that covers the damage whole, nothing of this window would show: a
  // pressed or focused button repaints without the picture beneath it being drawn first.
  const bool covered = std::any_of(w->children.begin(), w->children.end(), [&](WindowId child) {
    const Window* c = Find(child);
    return c && c->visible && c->handler->Opaque() && c->rect.Intersect(own_clip) == own_clip;
  });
  if (!covered) {
    Canvas canvas(backing, origin, own_clip, ScaleOf(id), *parts_.text);
    HandlerCall call(*this, w);
    w->handler->Paint(*this, id, canvas);
  }
  w = Find(id);
  if (!w) return;
  std::vector<WindowId> children = w->children;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const Window* c = Find(*it);
    if (!c || !c->visible) continue;
    Rect r = c->rect.Translated(origin.x, origin.y).Intersect(clip);
    if (r.Empty()) continue;
    PaintTree(*it, backing, {origin.x + c->rect.x, origin.y + c->rect.y}, r);
  }
}

void Platform::UpdateWindow(WindowId top) {
  Window* t = Find(top);
  if (!t || !t->top_level || t->backing.Empty()) return;
  Rect all = t->client.Inset(-t->edge).Translated(t->edge, t->edge);
  Rect damage = t->damage.Intersect(all);
  t->damage = {};
  if (damage.Empty()) return;
  if (t->edge) {
    Canvas edge(t->backing, {0, 0}, damage, t->scale, *parts_.text);
    edge.DrawEdge(all, Edge::kSunken);
  }
  Rect client_clip = damage.Intersect(all.Inset(t->edge));
  if (!client_clip.Empty()) {
    // A handler may destroy the window (or its top-level) while it paints: the record, and the
    // backing store being painted, live until the walk is over.
    HandlerCall call(*this, t);
    PaintTree(top, t->backing, {t->edge, t->edge}, client_clip);
    if (t->alive && t->visible) backend_->Present(top, t->backing, t->scale.ToDevice(damage));
  }
}

void Platform::PaintPending() {
  std::vector<WindowId> tops = top_levels_;
  for (WindowId id : tops)
    if (const Window* w = Find(id); w && w->visible && !w->damage.Empty()) UpdateWindow(id);
}

std::optional<Image> Platform::CaptureClient(WindowId top) {
  Window* t = Find(top);
  if (!t || t->backing.Empty()) return std::nullopt;
  UpdateWindow(top);
  const Rect client = t->scale.ToDevice(t->client.Translated(t->edge, t->edge));
  Image image(client.w, client.h);
  for (int y = 0; y < image.height; ++y)
    std::copy_n(t->backing.Row(y + client.y) + client.x, image.width, image.Row(y));
  return image;
}

}  // namespace platform
