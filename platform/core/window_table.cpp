/*
 * Implements the table's lookups and queries over its map of records. Find hides any record whose
 * alive flag is cleared, so every query treats a window retired during a running handler call as
 * already gone, though its record stays in the map. Retire and HandlerCall's destructor share the
 * erase: whichever sees depth at zero with the window dead removes the record. The upward walks
 * all go through FirstUp.
 */
#include "platform/core/window_table.h"

namespace platform {

WindowRecord* WindowTable::Find(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() || !it->second->alive ? nullptr : it->second.get();
}

const WindowRecord* WindowTable::Find(WindowId id) const {
  auto it = windows_.find(id);
  return it == windows_.end() || !it->second->alive ? nullptr : it->second.get();
}

void WindowTable::Add(std::unique_ptr<WindowRecord> w) {
  const WindowId id = w->id;
  windows_.emplace(id, std::move(w));
}

// Clearing alive first makes Find miss the window at once. Erasing only at depth zero keeps the
// record, and its handler, alive under a handler call still running; the last HandlerCall to end
// then erases it.
void WindowTable::Retire(WindowRecord* w) {
  w->alive = false;
  if (w->depth == 0) windows_.erase(w->id);
}

bool WindowTable::IsTopLevel(WindowId id) const {
  const WindowRecord* w = Find(id);
  return w && w->top_level;
}
bool WindowTable::IsVisible(WindowId id) const {
  const WindowRecord* w = Find(id);
  return w && w->visible;
}
bool WindowTable::IsEnabled(WindowId id) const {
  const WindowRecord* w = Find(id);
  return w && w->enabled;
}
bool WindowTable::IsMinimized(WindowId id) const {
  const WindowRecord* w = Find(id);
  return w && w->minimized;
}
WindowId WindowTable::Parent(WindowId id) const {
  const WindowRecord* w = Find(id);
  return w ? w->parent : kNoWindow;
}
WindowId WindowTable::Owner(WindowId id) const {
  const WindowRecord* w = Find(id);
  return w ? w->owner : kNoWindow;
}
// A child whose parent chain breaks before a top-level, or a missing window, gives kNoWindow.
WindowId WindowTable::TopLevelOf(WindowId id) const {
  const WindowRecord* w = FirstUp(id, [](const WindowRecord& r) { return r.top_level; });
  return w ? w->id : kNoWindow;
}
int32_t WindowTable::ControlId(WindowId id) const {
  const WindowRecord* w = Find(id);
  return w ? w->control_id : 0;
}
// Children are scanned top of the stacking order first, so with duplicate control ids the topmost
// child wins; destroyed children are skipped.
WindowId WindowTable::ChildByControlId(WindowId parent, int32_t control_id) const {
  const WindowRecord* p = Find(parent);
  if (!p) return kNoWindow;
  for (WindowId c : p->children)
    if (const WindowRecord* w = Find(c); w && w->control_id == control_id) return c;
  return kNoWindow;
}
std::vector<WindowId> WindowTable::Children(WindowId id) const {
  const WindowRecord* w = Find(id);
  return w ? w->children : std::vector<WindowId>{};
}
Rect WindowTable::OuterRect(WindowId top) const {
  const WindowRecord* w = Find(top);
  return w && w->top_level ? w->rect : Rect{};
}
Rect WindowTable::ClientRect(WindowId id) const {
  const WindowRecord* w = Find(id);
  return w ? w->client : Rect{};
}
Rect WindowTable::ChildRect(WindowId child) const {
  const WindowRecord* w = Find(child);
  return w && !w->top_level ? w->rect : Rect{};
}
const WindowStyle* WindowTable::Style(WindowId top) const {
  const WindowRecord* w = Find(top);
  return w && w->top_level ? &w->style : nullptr;
}
std::string WindowTable::Title(WindowId top) const {
  const WindowRecord* w = Find(top);
  return w ? w->title : std::string();
}

// Sums the child rectangles of the window and its parents, not the top-level's own screen
// rectangle; a top-level gives (0, 0). A child at (10, 5) inside a child at (20, 30) gives (30,
// 35).
Point WindowTable::OffsetInTop(WindowId id) const {
  Point p;
  FirstUp(id, [&p](const WindowRecord& w) {
    if (w.top_level) return true;
    p.x += w.rect.x;
    p.y += w.rect.y;
    return false;
  });
  return p;
}

bool WindowTable::AcceptsInput(WindowId id) const {
  // Without Exists, a missing window would also make FirstUp return null and read as accepting
  // input.
  return Exists(id) && !FirstUp(id, [](const WindowRecord& w) { return !w.enabled; });
}

}  // namespace platform
