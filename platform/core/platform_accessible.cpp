// The accessible tree of the windows, its publishing, and actions asked for by assistive
// technologies.
#include <algorithm>

#include "platform/core/platform.h"
#include "platform/core/window_table.h"

namespace platform {

// Builds the tree afresh on each call: the application node, then each visible top-level window
// not marked invisible, in top_levels_ order.
AccessibleNode Platform::AccessibleTree() {
  AccessibleNode app;
  app.role = AccessibleRole::kApplication;
  app.name = application_name_;
  app.state.showing = app.state.sensitive = true;
  for (WindowId t : top_levels_) {
    const Window* w = Find(t);
    if (w && w->visible && !w->invisible) app.children.push_back(AccessibleNodeOf(t));
  }
  return app;
}

// Expects id to name an existing record, since w is used unchecked. It recurses only into visible
// children that have a handler, and a child described with role kNone is dropped together with its
// whole subtree.
AccessibleNode Platform::AccessibleNodeOf(WindowId id) {
  Window* w = Find(id);
  AccessibleNode n;
  n.id = id;
  if (w->top_level) {
    n.role = w->style.modal ? AccessibleRole::kDialog : AccessibleRole::kFrame;
    n.name = w->title;
    n.state.active = active_ == id;
    n.state.modal = w->style.modal;
    n.screen = DeviceOuter(*w);  // the screen's own pixels, as assistive technologies read them
  } else {
    AccessibleDescription d = w->handler->Describe(*this, id);
    n.role = d.role;
    n.name = std::move(d.name);
    n.actions = std::move(d.actions);
    const Window* top = Find(TopLevelOf(id));
    const Rect client = DeviceClient(*top);  // the backing store's place on the screen
    // A child directly under the top-level starts at its client origin; a deeper one adds its
    // parent's offset. The edge is added, the rectangle is scaled, then moved by the client's
    // screen origin: edge 2 and child at (10,5) at scale 2 give (24,14) plus that origin.
    Point in_top = w->parent == top->id ? Point{0, 0} : OffsetInTop(w->parent);
    n.screen = top->scale
                   .ToDevice(Rect{in_top.x + w->rect.x + top->edge,
                                  in_top.y + w->rect.y + top->edge, w->rect.w, w->rect.h})
                   .Translated(client.x, client.y);
  }
  // FirstUp checks id itself and then its ancestors, so one hidden or minimised window above makes
  // the node not showing.
  n.state.showing = !FirstUp(id, [](const Window& a) { return !a.visible || a.minimized; });
  n.state.sensitive = AcceptsInput(id);
  n.state.focusable = w->tab_stop || w->top_level;
  n.state.focused = Focus() == id;
  for (WindowId c : w->children) {
    const Window* cw = Find(c);
    if (!cw || !cw->visible || !cw->handler) continue;
    AccessibleNode child = AccessibleNodeOf(c);
    if (child.role != AccessibleRole::kNone) n.children.push_back(std::move(child));
  }
  // Reading order: top to bottom, then left to right.
  std::stable_sort(
      n.children.begin(), n.children.end(), [](const AccessibleNode& a, const AccessibleNode& b) {
        return a.screen.y != b.screen.y ? a.screen.y < b.screen.y : a.screen.x < b.screen.x;
      });
  return n;
}

void Platform::PublishAccessibleTree() {
  if (accessibility_) accessibility_->Sync();
}

bool Platform::DoAccessibleAction(WindowId id, const std::string& action) {
  Window* w = Find(id);
  if (!w || !w->alive || !w->handler || !AcceptsInput(id)) return false;
  AccessibleDescription d = w->handler->Describe(*this, id);
  // The action must be one that a fresh description lists now.
  if (std::find(d.actions.begin(), d.actions.end(), action) == d.actions.end()) return false;
  // Keeps the record alive while the handler runs, even if the action destroys the window.
  HandlerCall call(*this, w);
  return w->handler->DoAccessibleAction(*this, id, action);
}

}  // namespace platform
