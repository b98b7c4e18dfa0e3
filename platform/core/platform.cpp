/*
 * Creates, destroys, shows, moves and enables windows, keeps activation, focus and capture, and
 * runs the message loop. Each window is a record looked up by id, and handlers run only through
 * Deliver. A handler may destroy windows, including its own, so most methods look the window up
 * again after each delivery and stop if it is gone. A top-level window keeps a logical rectangle
 * plus a device origin and scale, and the backend only ever sees device rectangles from
 * DeviceOuter and DeviceClient. Posted messages are taken in order and routed by DispatchMessage;
 * when none are left, AwaitMore paints, finishes start-up once and waits on the backend.
 */
#include "platform/core/platform.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/core/window_table.h"
#include "platform/draw/metrics.h"
#include "platform/system/system.h"

namespace platform {

// The record of a window: window_table.h.

Rect ClientRectFor(const WindowStyle& s, Rect outer) {
  // Frame and caption are subtracted only for a framed window, and the client edge on all four
  // sides. For example, with frame 3, caption 18 and edge 2, outer {0,0,100,80} gives
  // {5,23,90,52}.
  int frame = s.frame == FrameKind::kNone    ? 0
              : s.frame == FrameKind::kFixed ? kFixedFrame
                                             : kSizableFrame;
  int caption = s.frame != FrameKind::kNone && s.caption
                    ? (s.tool_window ? kToolCaptionHeight : kCaptionHeight)
                    : 0;
  int edge = s.client_edge ? kClientEdge : 0;
  Rect c{outer.x + frame + edge, outer.y + frame + caption + edge, outer.w - 2 * (frame + edge),
         outer.h - 2 * (frame + edge) - caption};
  // An outer rectangle smaller than its frame would give a negative size; it is held at zero
  // instead.
  c.w = std::max(c.w, 0);
  c.h = std::max(c.h, 0);
  return c;
}

// The scale is read from the backend once, here, and is used for every window created later.
// Attaching hands the backend the input router as the sink for native events.
Platform::Platform(std::unique_ptr<Backend> backend, SystemParts parts)
    : WindowSounds(*this, std::move(parts.open_sound)),
      backend_(std::move(backend)),
      parts_(std::move(parts)),
      scale_(backend_->ScreenScale()) {
  backend_->Attach(&input_);
}

// The backend answers in device pixels; the platform's own scale converts them, not any window's.
Rect Platform::PrimaryMonitor() { return scale_.ToLogical(backend_->PrimaryMonitor()); }

// A child takes its top-level window's scale; an unknown window gets the platform scale.
Scale Platform::ScaleOf(WindowId id) const {
  const Window* top = Find(TopLevelOf(id));
  return top ? top->scale : scale_;
}

// The origin is kept in device pixels and only the size is scaled, so a device position that no
// logical one can express survives.
Rect Platform::DeviceOuter(const Window& w) const {
  return {w.device_origin.x, w.device_origin.y, w.scale.ToDevice(w.rect.w),
          w.scale.ToDevice(w.rect.h)};
}

// The client rectangle, widened by the client edge, is made relative to the outer one, scaled,
// then placed at the device origin.
Rect Platform::DeviceClient(const Window& w) const {
  const Rect c = ClientRectFor(w.style, w.rect).Inset(-w.edge);
  return w.scale.ToDevice(c.Translated(-w.rect.x, -w.rect.y))
      .Translated(w.device_origin.x, w.device_origin.y);
}

Platform::~Platform() {
  // Nothing is published once windows start to go.
  accessibility_.reset();
  // Owners go before the windows they own; Destroy takes owned windows along.
  while (!top_levels_.empty()) Destroy(top_levels_.back());
}

// ---- creation and destruction ----

WindowId Platform::CreateTopLevel(TopLevelSpec spec) {
  // An owner must be an existing top-level window, or nothing is created.
  if (spec.owner != kNoWindow && !IsTopLevel(spec.owner)) return kNoWindow;
  auto w = std::make_unique<Window>();
  w->id = NewId();
  w->top_level = true;
  w->owner = spec.owner;
  w->rect = spec.outer;
  w->scale = scale_;
  w->device_origin = scale_.ToDevice(Point{spec.outer.x, spec.outer.y});
  // Centring is done on device pixels. The logical x and y are then derived from the device
  // origin, so they may not map back to it exactly; Move keeps that origin until x or y is
  // changed.
  if (spec.centred) {
    // The integer formula on the device's pixels, inside the primary monitor.
    const Rect m = backend_->PrimaryMonitor();
    w->device_origin = {m.x + (m.w - scale_.ToDevice(spec.outer.w)) / 2,
                        m.y + (m.h - scale_.ToDevice(spec.outer.h)) / 2};
    w->rect.x = scale_.ToLogical(w->device_origin.x);
    w->rect.y = scale_.ToLogical(w->device_origin.y);
  }
  w->style = spec.style;
  w->invisible = spec.invisible;
  w->title = spec.title;
  w->icons = spec.icons;
  w->edge = spec.style.client_edge ? kClientEdge : 0;
  w->handler = spec.handler ? std::move(spec.handler) : std::make_unique<WindowHandler>();
  Rect c = ClientRectFor(spec.style, w->rect);
  // The client rectangle is kept in the window's own coordinates, starting at 0,0.
  w->client = {0, 0, c.w, c.h};
  SurfaceSpec surface{spec.title, spec.class_name, spec.style,   DeviceOuter(*w), DeviceClient(*w),
                      spec.owner, spec.invisible,  spec.centred, spec.icons};
  // When the surface cannot be made, the record is dropped and the new id is not used again.
  if (!backend_->CreateSurface(w->id, surface)) return kNoWindow;
  WindowId id = w->id;
  // An invisible window is never drawn, so it gets no backing store.
  if (!spec.invisible) ResizeBacking(w.get());
  Add(std::move(w));
  top_levels_.push_back(id);
  // The kCreated handler may destroy the window, so the id is returned only if it still exists.
  Deliver(id, {.type = MessageType::kCreated, .window = id});
  return Exists(id) ? id : kNoWindow;
}

WindowId Platform::CreateChild(ChildSpec spec) {
  Window* parent = Find(spec.parent);
  if (!parent) return kNoWindow;
  auto w = std::make_unique<Window>();
  w->id = NewId();
  w->parent = spec.parent;
  w->rect = spec.rect;
  w->client = {0, 0, std::max(spec.rect.w, 0), std::max(spec.rect.h, 0)};
  w->enabled = !spec.disabled;
  w->tab_stop = spec.tab_stop;
  w->control_id = spec.control_id;
  w->handler = spec.handler ? std::move(spec.handler) : std::make_unique<WindowHandler>();
  WindowId id = w->id;
  // A new child goes to the front of its parent's list: the same place PlaceBelow gives with
  // kNoWindow.
  parent->children.insert(parent->children.begin(), id);
  Add(std::move(w));
  Deliver(id, {.type = MessageType::kCreated, .window = id});
  return Exists(id) ? id : kNoWindow;
}

bool Platform::Destroy(WindowId id) {
  if (!Find(id)) return false;
  DestroyTree(id, false);
  return true;
}

// surface_gone is true when the native surface no longer exists, so DestroySurface is skipped for
// it.
void Platform::DestroyTree(WindowId id, bool surface_gone) {
  Window* w = Find(id);
  if (!w) return;
  // Windows owned by this one go first, then this window's children, then the window itself.
  if (w->top_level) {
    // The owned windows are collected first, because destroying each one erases it from
    // top_levels_.
    std::vector<WindowId> owned;
    for (WindowId t : top_levels_)
      if (const Window* o = Find(t); o && o->owner == id) owned.push_back(t);
    for (WindowId t : owned) DestroyTree(t, false);
  }
  Deliver(id, {.type = MessageType::kDestroyed, .window = id});
  // The kDestroyed handler may already have destroyed this window.
  w = Find(id);
  if (!w) return;
  // The list is copied, because each child removes itself from its parent's children as it goes.
  std::vector<WindowId> children = w->children;
  for (WindowId c : children) DestroyTree(c, false);
  w = Find(id);
  if (!w) return;

  // Capture, activation and a parent's focus that point at the window are cleared before it is
  // retired.
  w->alive = false;
  if (capture_ == id) capture_ = kNoWindow;
  if (active_ == id) active_ = kNoWindow;
  if (Window* p = Find(w->parent)) {
    std::erase(p->children, id);
    if (WindowId top = TopLevelOf(w->parent); Window* t = Find(top)) {
      if (t->focus == id) t->focus = kNoWindow;
    }
    Invalidate(w->parent, w->rect);
  }
  if (w->top_level) {
    std::erase(top_levels_, id);
    if (!surface_gone) backend_->DestroySurface(id);
    StopSound(id);
  }
  // Requests still queued for the window are forgotten, so the backend drops what it holds for
  // them.
  DropMessagesFor(id, [this](uint32_t token) { backend_->ForgetRequest(token); });
  Retire(w);
}

int32_t Platform::Deliver(WindowId id, const Message& m) {
  Window* w = Find(id);
  if (!w) return 0;
  HandlerCall call(*this, w);
  return w->handler->OnMessage(*this, m);
}

// ---- changes ----

bool Platform::Show(WindowId id, ShowMode mode) {
  Window* w = Find(id);
  // An invisible window can only be hidden.
  if (!w || (w->invisible && mode != ShowMode::kHide)) return false;
  if (!w->top_level) {
    bool visible = mode != ShowMode::kHide;
    if (w->visible == visible) return true;
    w->visible = visible;
    if (!visible) {
      WindowId top = TopLevelOf(id);
      // Hiding the focused child moves the focus to its top-level window.
      if (Window* t = Find(top); t && t->focus == id) SetFocus(top);
      if (capture_ == id) capture_ = kNoWindow;
    }
    Invalidate(w->parent, w->rect);
    Deliver(id, {.type = MessageType::kShown, .window = id, .code = visible});
    return true;
  }
  if (mode == ShowMode::kHide) {
    if (!w->visible) return true;
    w->visible = false;
    if (active_ == id) Deactivate(id);
    // Capture held by any window inside the hidden top-level window is released.
    if (capture_ != kNoWindow && TopLevelOf(capture_) == id) capture_ = kNoWindow;
    backend_->Show(id, mode);
    Deliver(id, {.type = MessageType::kShown, .window = id, .code = 0});
    return true;
  }
  bool was_visible = w->visible;
  w->visible = true;
  w->minimized = mode == ShowMode::kMinimized;
  // Activation comes before the first frame, so that the frame already shows the focus where
  // it will be: nothing changes on the screen once the window has appeared.
  if ((mode == ShowMode::kNormal || mode == ShowMode::kMaximized || mode == ShowMode::kRestore) &&
      w->enabled) {
    SetActive(id);
    if (!(w = Find(id))) return false;
  }
  if (!was_visible) {
    // The first frame is complete before the window appears.
    w->damage = w->client.Inset(-w->edge).Translated(w->edge, w->edge);
    UpdateWindow(id);
  }
  backend_->Show(id, mode);
  if (!Find(id)) return false;
  // kShown with code 1 is sent only on the change from hidden to shown, not on each later show
  // command.
  if (!was_visible) Deliver(id, {.type = MessageType::kShown, .window = id, .code = 1});
  return Exists(id);
}

bool Platform::Enable(WindowId id, bool enabled) {
  Window* w = Find(id);
  if (!w) return false;
  if (w->enabled == enabled) return true;
  w->enabled = enabled;
  if (!enabled && capture_ != kNoWindow) {
    // Capture is released if it is held by the disabled window or by any window inside it, found
    // by walking up the capture window's parents.
    for (WindowId c = capture_; c != kNoWindow; c = Parent(c))
      if (c == id) capture_ = kNoWindow;
  }
  // A control shows its state; a top-level window looks the same either way (its controls keep
  // theirs), so it is not repainted: a modal window's first frame does not wait behind a repaint
  // of the window it disables.
  if (w->top_level)
    backend_->SetEnabled(id, enabled);
  else
    Invalidate(id);
  Deliver(id, {.type = MessageType::kEnabled, .window = id, .code = enabled});
  return Exists(id);
}

// The new device origin centres the rescaled outer rectangle on the suggested one. For example,
// suggested {0,0,500,400} with a 200x150 window at a doubling scale gives a 400x300 device size
// and an origin of (50,50).
void Platform::Rescale(WindowId top, Scale scale, Rect suggested) {
  Window* t = Find(top);
  t->scale = scale;
  t->device_origin = {suggested.x + (suggested.w - scale.ToDevice(t->rect.w)) / 2,
                      suggested.y + (suggested.h - scale.ToDevice(t->rect.h)) / 2};
  const Point origin = scale.ToLogical(t->device_origin);
  const bool moved = origin.x != t->rect.x || origin.y != t->rect.y;
  t->rect.x = origin.x;
  t->rect.y = origin.y;
  t->shown_cursor = {};  // shown again, at the new scale, when the pointer next moves
  if (!t->invisible) ResizeBacking(t);
  backend_->Move(top, DeviceOuter(*t), DeviceClient(*t));
  // kMoved is sent only when the logical origin actually changed.
  if (moved)
    Deliver(top, {.type = MessageType::kMoved, .window = top, .x = origin.x, .y = origin.y});
}

bool Platform::Move(WindowId id, Rect r) {
  Window* w = Find(id);
  if (!w) return false;
  Rect old = w->rect;
  if (old == r) return true;
  w->rect = r;
  if (w->top_level) {
    // A device origin the logical one cannot say (a centred window's) stays while it holds.
    if (old.x != r.x) w->device_origin.x = w->scale.ToDevice(r.x);
    if (old.y != r.y) w->device_origin.y = w->scale.ToDevice(r.y);
    Rect c = ClientRectFor(w->style, r);
    bool resized = c.w != w->client.w || c.h != w->client.h;
    w->client = {0, 0, c.w, c.h};
    // The backing store is rebuilt only when the client size changes, not on a plain move.
    if (resized && !w->invisible) ResizeBacking(w);
    backend_->Move(id, DeviceOuter(*w), DeviceClient(*w));
  } else {
    w->client = {0, 0, std::max(r.w, 0), std::max(r.h, 0)};
    // Both the old and the new places are repainted in the parent.
    Invalidate(w->parent, old);
    Invalidate(w->parent, r);
  }
  if (old.x != r.x || old.y != r.y)
    Deliver(id, {.type = MessageType::kMoved, .window = id, .x = r.x, .y = r.y});
  // The kMoved handler may have destroyed the window.
  if (Find(id) && (old.w != r.w || old.h != r.h))
    Deliver(id, {.type = MessageType::kResized, .window = id, .x = r.w, .y = r.h});
  return Exists(id);
}

bool Platform::PlaceBelow(WindowId child, WindowId above) {
  Window* w = Find(child);
  if (!w || w->top_level || child == above) return false;
  Window* p = Find(w->parent);
  if (!p) return false;
  auto& list = p->children;
  // The window to place below must be a sibling already in the same list; kNoWindow puts the child
  // at the front.
  if (above != kNoWindow && std::find(list.begin(), list.end(), above) == list.end()) return false;
  std::erase(list, child);
  auto at = above == kNoWindow ? list.begin() : std::find(list.begin(), list.end(), above) + 1;
  list.insert(at, child);
  Invalidate(w->parent, w->rect);
  return true;
}

bool Platform::Activate(WindowId top) {
  Window* w = Find(top);
  if (!w || !w->top_level || !w->visible || !w->enabled || w->minimized) return false;
  backend_->Activate(top);
  SetActive(top);
  return true;
}

void Platform::SetActive(WindowId top) {
  if (active_ == top) return;
  // The window that was active is deactivated first, so its focus is lost before this window gains
  // any.
  if (active_ != kNoWindow) Deactivate(active_);
  Window* w = Find(top);
  if (!w) return;
  active_ = top;
  Deliver(top, {.type = MessageType::kActivated, .window = top});
  // The kActivated handler may have activated another window or destroyed this one.
  if (active_ != top || !(w = Find(top))) return;
  // The focus goes back where it was when the window was deactivated, else to the window.
  WindowId target = w->focus;
  // A remembered focus that is gone, disabled, hidden or now under another top-level window falls
  // back to the window itself.
  if (!AcceptsInput(target) || !IsVisible(target) || TopLevelOf(target) != top) target = top;
  w->focus = target;
  Deliver(target, {.type = MessageType::kFocusGained, .window = target});
}

void Platform::Deactivate(WindowId top) {
  if (active_ != top) return;
  active_ = kNoWindow;
  // The focus is kept in the record, so SetActive can give it back when the window is next
  // activated.
  if (const Window* w = Find(top); w && w->focus != kNoWindow)
    Deliver(w->focus, {.type = MessageType::kFocusLost, .window = w->focus});
  Deliver(top, {.type = MessageType::kDeactivated, .window = top});
}

bool Platform::SetFocus(WindowId id) {
  Window* w = Find(id);
  if (!w || !w->enabled) return false;
  WindowId top = TopLevelOf(id);
  Window* t = Find(top);
  if (!t) return false;
  if (t->focus == id) return true;
  WindowId old = t->focus;
  // The focus is recorded even for an inactive window; focus messages are sent only while it is
  // active.
  t->focus = id;
  if (active_ == top) {
    if (old != kNoWindow) Deliver(old, {.type = MessageType::kFocusLost, .window = old});
    // The kFocusLost handler may have moved the focus or destroyed the window.
    if (Find(top) && Find(top)->focus == id)
      Deliver(id, {.type = MessageType::kFocusGained, .window = id});
  }
  return true;
}

WindowId Platform::FocusOf(WindowId top) const {
  const Window* t = Find(top);
  if (!t) return kNoWindow;
  // A focus record that names a destroyed window reads as the top-level window itself.
  return Find(t->focus) ? t->focus : top;
}

bool Platform::SetCapture(WindowId id) {
  if (!AcceptsInput(id)) return false;
  capture_ = id;
  return true;
}

void Platform::ReleaseCapture() { capture_ = kNoWindow; }

bool Platform::SetCursor(WindowId id, CursorSpec cursor) {
  Window* w = Find(id);
  if (!w) return false;
  w->cursor = std::move(cursor);
  return true;
}

bool Platform::SetShape(WindowId top, std::vector<Rect> spans) {
  if (!IsTopLevel(top) || !backend_->Supports().shaping) return false;
  // The spans are converted to device pixels at the window's own scale; without shaping support
  // nothing is sent and the result is false.
  for (Rect& r : spans) r = ScaleOf(top).ToDevice(r);
  backend_->SetShape(top, spans);
  return true;
}

bool Platform::BeginMoveDrag(WindowId top, Point p) {
  if (!IsTopLevel(top) || !AcceptsInput(top)) return false;
  // The backend takes over the pointer for the drag, so capture is given up.
  capture_ = kNoWindow;
  backend_->BeginMoveDrag(top, ScaleOf(top).ToDevice(p));
  return true;
}

// ---- messages ----

int32_t Platform::Send(const Message& m) { return Deliver(m.window, m); }

void Platform::FinishStartUp() {
  // Runs once: after this, AwaitMore publishes the accessible tree instead of calling it again.
  started_up_ = true;
  // Once the first windows exist: an assistive technology finds them when it looks.
  if (parts_.start_accessibility) accessibility_ = parts_.start_accessibility(*this);
  if (parts_.start_up_over) parts_.start_up_over();
  // What start-up allocated for a while goes back to the system.
  os::ReleaseFreeMemory();
}

bool Platform::AwaitMore() {
  PaintPending();
  // Painting may post messages, so the queue is checked again before any waiting.
  if (HasPendingMessages()) return true;
  if (started_up_) {
    PublishAccessibleTree();
  } else {
    FinishStartUp();
  }
  return backend_->WaitEvents();
}

// Returns true with a message, or false with kQuit. When the backend can deliver no more events,
// the code is 1.
bool Platform::GetMessage(Message* m) {
  for (;;) {
    if (std::optional<bool> taken = TakeNext(m)) return *taken;
    if (!AwaitMore()) {
      *m = {.type = MessageType::kQuit, .code = 1};
      return false;
    }
  }
}

void Platform::RunQueued() {
  Message m;
  while (std::optional<bool> taken = TakeNext(&m)) {
    // Quit is returned only once the queue is empty. It is posted again so that the loop which
    // called this still ends.
    if (!*taken) {
      PostQuit(m.code);
      break;
    }
    DispatchMessage(m);
  }
  PaintPending();
}

std::optional<int32_t> Platform::RunLoopUntil(const std::function<bool()>& done) {
  Message m;
  // Asked again after every wait, not only after a message: a backend may serve the queue inside
  // its wait (the Windows one, holding another program's sender), and what it ran there may be
  // what ends this loop, with nothing left to come out of the queue.
  while (!done()) {
    // The quit code ends this loop too, and 1 when the backend is done. nullopt means done()
    // returned true.
    if (std::optional<bool> taken = TakeNext(&m)) {
      if (!*taken) return m.code;
      DispatchMessage(m);
    } else if (!AwaitMore()) {
      return 1;
    }
  }
  return std::nullopt;
}

void Platform::DispatchMessage(const Message& m) {
  switch (m.type) {
    case MessageType::kKeyDown:
    case MessageType::kKeyUp:
    case MessageType::kChar:
    case MessageType::kMouseDown:
    case MessageType::kMouseUp:
    case MessageType::kMouseDoubleClick:
    case MessageType::kMouseMove:
    case MessageType::kMouseWheel:
      // Input for a window that does not accept it is dropped. A key hook that returns true takes
      // the key down, and the window does not get it.
      if (!AcceptsInput(m.window)) return;
      if (m.type == MessageType::kKeyDown && key_hook_ && key_hook_(m)) return;
      Deliver(m.window, m);
      return;
    case MessageType::kRequest: {
      if (!Exists(m.window)) {
        backend_->ForgetRequest(uint32_t(m.x));  // a request for nobody is not answered
        return;
      }
      // The token travels in m.x, and the handler's return value is the answer.
      int32_t answer = Deliver(m.window, m);
      backend_->AnswerRequest(uint32_t(m.x), answer);
      return;
    }
    case MessageType::kAccessibleAction: {
      // Asked for by an assistive technology: run now, from the loop, as a click would be.
      Window* w = Find(m.window);
      if (!w || !w->alive || !w->handler) return;
      AccessibleDescription d = w->handler->Describe(*this, m.window);
      // m.code indexes the actions of the window's current description; an index out of range is
      // ignored.
      if (m.code >= 0 && size_t(m.code) < d.actions.size())
        DoAccessibleAction(m.window, d.actions[size_t(m.code)]);
      return;
    }
    default:
      Deliver(m.window, m);
  }
}

}  // namespace platform
