// The window table: the record of every window by its handle, the tree of parents and children,
// and the queries on them. A window destroyed while a call into its handler runs keeps its record
// until the call returns (HandlerCall), so re-entrant dispatch is safe.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/window_handler.h"

namespace platform {

struct WindowRecord {
  WindowId id = kNoWindow;
  bool top_level = false;
  bool alive = true;
  int depth = 0;  // calls into the handler now running
  bool visible = false;
  bool enabled = true;
  bool minimized = false;
  bool tab_stop = false;
  bool invisible = false;
  int32_t control_id = 0;
  WindowId parent = kNoWindow;
  WindowId owner = kNoWindow;
  WindowId focus = kNoWindow;      // top-level only: the focused window inside it
  std::vector<WindowId> children;  // top of the stacking order first
  Rect rect;  // top-level: outer rectangle on the screen; child: in the parent's client area
  Point device_origin;  // top-level: the outer rectangle's top-left on the screen, device pixels
  Scale scale;          // top-level: device pixels to a logical pixel where the window lies
  Rect client;          // (0, 0, client size)
  int edge = 0;         // client edge width, painted by the core
  WindowStyle style;
  std::string title;
  std::shared_ptr<const Icons> icons;
  CursorSpec cursor;
  CursorSpec shown_cursor;  // top-level: the pointer the backend shows now
  std::unique_ptr<WindowHandler> handler;
  Image backing;  // top-level: client area plus client edge, device pixels (none: invisible)
  Rect damage;    // logical, in the backing store's coordinates
};

class WindowTable {
 public:
  // Each is false, empty or kNoWindow for a window that does not exist.
  bool Exists(WindowId id) const { return Find(id) != nullptr; }
  bool IsTopLevel(WindowId id) const;
  bool IsVisible(WindowId id) const;
  bool IsEnabled(WindowId id) const;
  bool IsMinimized(WindowId id) const;
  WindowId Parent(WindowId id) const;
  WindowId Owner(WindowId id) const;
  WindowId TopLevelOf(WindowId id) const;
  int32_t ControlId(WindowId id) const;
  WindowId ChildByControlId(WindowId parent, int32_t control_id) const;
  std::vector<WindowId> Children(WindowId id) const;  // top of the stacking order first
  std::vector<WindowId> TopLevels() const { return top_levels_; }  // in creation order
  Rect OuterRect(WindowId top) const;                              // screen coordinates
  Rect ClientRect(WindowId id) const;                              // (0, 0, client size)
  Rect ChildRect(WindowId child) const;  // in the parent's client coordinates
  const WindowStyle* Style(WindowId top) const;
  std::string Title(WindowId top) const;

 protected:
  // The record of a live window; null for one destroyed, even while its record is kept.
  WindowRecord* Find(WindowId id);
  const WindowRecord* Find(WindowId id) const;
  // A handle never given before, and a new record (with one) for the table to keep.
  WindowId NewId() { return next_id_++; }
  void Add(std::unique_ptr<WindowRecord> w);
  // The record goes now, unless a call into its handler is running: then when the call returns.
  void Retire(WindowRecord* w);

  // Keeps a window's record while a call into its handler runs.
  class HandlerCall {
   public:
    HandlerCall(WindowTable& table, WindowRecord* w) : table_(table), w_(w) { ++w_->depth; }
    ~HandlerCall() {
      if (--w_->depth == 0 && !w_->alive) table_.windows_.erase(w_->id);
    }
    HandlerCall(const HandlerCall&) = delete;
    HandlerCall& operator=(const HandlerCall&) = delete;

   private:
    WindowTable& table_;
    WindowRecord* w_;
  };

  // The first of the window and the windows it lies in (up to its top-level, inside out) for
  // which pred holds; null when none does or the window does not exist.
  template <typename Pred>
  const WindowRecord* FirstUp(WindowId id, Pred&& pred) const {
    for (const WindowRecord* w = Find(id); w; w = w->top_level ? nullptr : Find(w->parent))
      if (pred(*w)) return w;
    return nullptr;
  }
  // Where a window's client origin lies in its top-level's client area.
  Point OffsetInTop(WindowId id) const;
  // Whether the window and every window it lies in are enabled.
  bool AcceptsInput(WindowId id) const;

  std::vector<WindowId> top_levels_;

 private:
  std::unordered_map<WindowId, std::unique_ptr<WindowRecord>> windows_;
  WindowId next_id_ = 1;
};

}  // namespace platform
