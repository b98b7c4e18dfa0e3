/*
 * Keeps a tree of windows in logical coordinates over a Backend that works in device pixels, with
 * scale_ as the factor between the two, and routes messages through it. Window records live in
 * windows_ keyed by id, and top-level ids are also kept in top_levels_. Each shown top-level owns
 * a cairo backing store that holds its client area plus client edge; Invalidate adds damage,
 * UpdateWindow repaints it through the handlers' Paint and hands it to the backend. The backend's
 * On* callbacks queue messages; GetMessage drains the queue, paints pending damage, publishes
 * accessibility and waits, and DispatchMessage delivers. Every call into a handler raises the
 * window's depth, so a window destroyed inside its own handler is only marked dead and is freed
 * when the outermost call returns.
 */
#include "platform/platform.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>

#include "platform/atk_publisher.h"
#include "platform/metrics.h"
#include "platform/scale_factor.h"
#include "platform/sound/sound_player.h"
#include "platform/utf8.h"

namespace platform {

struct Platform::Window {
  WindowId id = kNoWindow;
  bool top_level = false;
  // Cleared by DestroyTree. From then on Find no longer returns the window, but the record stays
  // in windows_ until depth falls to 0.
  bool alive = true;
  int depth = 0;  // calls into the handler now running
  bool visible = false;
  bool enabled = true;
  bool minimized = false;
  bool tab_stop = false;
  // A window created invisible gets no backing store, and Show refuses every mode on it except
  // kHide.
  bool invisible = false;
  // ChildByControlId searches children by this value. OnRequest treats 0 as the top-level window
  // itself.
  int32_t control_id = 0;
  WindowId parent = kNoWindow;
  WindowId owner = kNoWindow;
  WindowId focus = kNoWindow;      // top-level only: the focused window inside it
  std::vector<WindowId> children;  // top of the stacking order first
  Rect rect;  // top-level: outer rectangle on the screen; child: in the parent's client area
  Point device_origin;  // top-level: the outer rectangle's top-left on the screen, device pixels
  Rect client;          // (0, 0, client size)
  int edge = 0;         // client edge width, painted by the core
  WindowStyle style;
  std::string title;
  std::shared_ptr<const Icons> icons;
  CursorSpec cursor;
  CursorSpec shown_cursor;  // top-level: the pointer the backend shows now
  std::unique_ptr<WindowHandler> handler;
  cairo_surface_t* backing = nullptr;  // top-level: client area plus client edge, device pixels
  // Grows by union in Invalidate and is emptied by UpdateWindow.
  Rect damage;                         // logical, in the backing store's coordinates
};

// The outer rectangle is shrunk by the frame and client edge on every side and by the caption at
// the top. A width or height that would go negative becomes 0.
Rect ClientRectFor(const WindowStyle& s, Rect outer) {
  int frame = s.frame == FrameKind::kNone    ? 0
              : s.frame == FrameKind::kFixed ? kFixedFrame
                                             : kSizableFrame;
  int caption = s.frame != FrameKind::kNone && s.caption
                    ? (s.tool_window ? kToolCaptionHeight : kCaptionHeight)
                    : 0;
  int edge = s.client_edge ? kClientEdge : 0;
  Rect c{outer.x + frame + edge, outer.y + frame + caption + edge, outer.w - 2 * (frame + edge),
         outer.h - 2 * (frame + edge) - caption};
  c.w = std::max(c.w, 0);
  c.h = std::max(c.h, 0);
  return c;
}

Platform::Platform(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)),
      scale_(std::clamp(backend_->ScaleFactor(), 1, kMaxScaleFactor)) {
  backend_->Attach(this);
}

Rect Platform::PrimaryMonitor() {
  const Rect m = backend_->PrimaryMonitor();
  // Origins go through FloorDiv and sizes through plain division, which truncates.
  return {FloorDiv(m.x, scale_), FloorDiv(m.y, scale_), m.w / scale_, m.h / scale_};
}

Point Platform::ToLogical(Point device) const {
  return {FloorDiv(device.x, scale_), FloorDiv(device.y, scale_)};
}

Rect Platform::DeviceOuter(const Window& w) const {
  // device_origin is kept apart from rect so an origin that is not a multiple of scale_, as a
  // centred window's can be, is not lost.
  return {w.device_origin.x, w.device_origin.y, w.rect.w * scale_, w.rect.h * scale_};
}

Rect Platform::DeviceClient(const Window& w) const {
  // Inset(-w.edge) grows the client rectangle by the client edge, so the result covers the same
  // area as the backing store.
  const Rect c = ClientRectFor(w.style, w.rect).Inset(-w.edge);
  return {w.device_origin.x + (c.x - w.rect.x) * scale_,
          w.device_origin.y + (c.y - w.rect.y) * scale_, c.w * scale_, c.h * scale_};
}

Platform::~Platform() {
  // Nothing is published once windows start to go.
  backend_->SetWaitSource(nullptr);
  accessibility_.reset();
  // Owners go before the windows they own; Destroy takes owned windows along.
  while (!top_levels_.empty()) Destroy(top_levels_.back());
  // These are records still held after the loop; their backing stores are freed here.
  for (auto& [id, w] : windows_)
    if (w->backing) cairo_surface_destroy(w->backing);
}

Platform::Window* Platform::Find(WindowId id) {
  auto it = windows_.find(id);
  // Windows already destroyed but still in a running handler are reported as absent.
  return it == windows_.end() || !it->second->alive ? nullptr : it->second.get();
}

const Platform::Window* Platform::Find(WindowId id) const {
  auto it = windows_.find(id);
  return it == windows_.end() || !it->second->alive ? nullptr : it->second.get();
}

// ---- creation and destruction ----

WindowId Platform::CreateTopLevel(TopLevelSpec spec) {
  // An owner, when given, must be an existing top-level window.
  if (spec.owner != kNoWindow && !IsTopLevel(spec.owner)) return kNoWindow;
  auto w = std::make_unique<Window>();
  // next_id_ only grows, so ids are never reused, even after a failed creation.
  w->id = next_id_++;
  w->top_level = true;
  w->owner = spec.owner;
  w->rect = spec.outer;
  w->device_origin = {spec.outer.x * scale_, spec.outer.y * scale_};
  if (spec.centred) {
    // The integer formula on the device's pixels, inside the primary monitor.
    const Rect m = backend_->PrimaryMonitor();
    // Example: a monitor at x 0 and 1920 wide, with a 300-wide window at scale 2, gives device x
    // (1920 - 600) / 2 = 660 and logical x 330.
    w->device_origin = {m.x + (m.w - spec.outer.w * scale_) / 2,
                        m.y + (m.h - spec.outer.h * scale_) / 2};
    w->rect.x = FloorDiv(w->device_origin.x, scale_);
    w->rect.y = FloorDiv(w->device_origin.y, scale_);
  }
  w->style = spec.style;
  w->invisible = spec.invisible;
  w->title = spec.title;
  w->icons = spec.icons;
  w->edge = spec.style.client_edge ? kClientEdge : 0;
  w->handler = spec.handler ? std::move(spec.handler) : std::make_unique<WindowHandler>();
  Rect c = ClientRectFor(spec.style, w->rect);
  w->client = {0, 0, c.w, c.h};
  SurfaceSpec surface{spec.title,       spec.class_name, spec.style,     DeviceOuter(*w),
                      DeviceClient(*w), spec.owner,      spec.invisible, spec.icons};
  // On failure the record has not entered windows_, so dropping it undoes everything.
  if (!backend_->CreateSurface(w->id, surface)) return kNoWindow;
  WindowId id = w->id;
  // An invisible window gets no backing store, so Invalidate and UpdateWindow do nothing for it.
  if (!spec.invisible) ResizeBacking(w.get());
  windows_.emplace(id, std::move(w));
  top_levels_.push_back(id);
  // The kCreated handler may destroy the window; the creator then gets kNoWindow.
  Deliver(id, {.type = MessageType::kCreated, .window = id});
  return Exists(id) ? id : kNoWindow;
}

WindowId Platform::CreateChild(ChildSpec spec) {
  Window* parent = Find(spec.parent);
  if (!parent) return kNoWindow;
  auto w = std::make_unique<Window>();
  w->id = next_id_++;
  w->parent = spec.parent;
  w->rect = spec.rect;
  w->client = {0, 0, std::max(spec.rect.w, 0), std::max(spec.rect.h, 0)};
  w->enabled = !spec.disabled;
  w->tab_stop = spec.tab_stop;
  w->control_id = spec.control_id;
  w->handler = spec.handler ? std::move(spec.handler) : std::make_unique<WindowHandler>();
  WindowId id = w->id;
  // A new child goes to the front of the list, which is the top of the stacking order.
  parent->children.insert(parent->children.begin(), id);
  windows_.emplace(id, std::move(w));
  Deliver(id, {.type = MessageType::kCreated, .window = id});
  return Exists(id) ? id : kNoWindow;
}

bool Platform::Destroy(WindowId id) {
  if (!Find(id)) return false;
  DestroyTree(id, false);
  return true;
}

// surface_gone is true when the backend's surface no longer exists, so DestroySurface is not
// called for it.
void Platform::DestroyTree(WindowId id, bool surface_gone) {
  Window* w = Find(id);
  if (!w) return;
  // Windows owned by this one go first, then this window's children, then the window itself.
  if (w->top_level) {
    std::vector<WindowId> owned;
    // The owned windows are gathered first because each recursive call erases its id from
    // top_levels_.
    for (WindowId t : top_levels_)
      if (const Window* o = Find(t); o && o->owner == id) owned.push_back(t);
    for (WindowId t : owned) DestroyTree(t, false);
  }
  // kDestroyed reaches the window while it and its children still exist. The handler may destroy
  // it itself, hence the Find after each step.
  Deliver(id, {.type = MessageType::kDestroyed, .window = id});
  w = Find(id);
  if (!w) return;
  // The list is copied because each child erases itself from it on the way out.
  std::vector<WindowId> children = w->children;
  for (WindowId c : children) DestroyTree(c, false);
  w = Find(id);
  if (!w) return;

  // From here on, Find fails for this id and Deliver ignores it.
  w->alive = false;
  if (capture_ == id) capture_ = kNoWindow;
  if (active_ == id) active_ = kNoWindow;
  if (Window* p = Find(w->parent)) {
    std::erase(p->children, id);
    if (WindowId top = TopLevelOf(w->parent); Window* t = Find(top)) {
      if (t->focus == id) t->focus = kNoWindow;
    }
    // The parent repaints the area the child covered.
    Invalidate(w->parent, w->rect);
  }
  if (w->top_level) {
    std::erase(top_levels_, id);
    if (!surface_gone) backend_->DestroySurface(id);
    StopSound(id);
  }
  // Queued messages for the window are dropped; its children's were dropped by their own calls.
  std::erase_if(queue_, [id](const Message& m) { return m.window == id; });
  // If a handler is still running on this window, Release waits until that call's depth count
  // returns to 0.
  if (w->depth == 0) Release(w);
}

AccessibleNode Platform::AccessibleTree() {
  AccessibleNode app;
  app.role = AccessibleRole::kApplication;
  app.name = application_name_;
  app.state.showing = app.state.sensitive = true;
  for (WindowId t : top_levels_) {
    const Window* w = Find(t);
    // Hidden and invisible top-level windows are left out of the tree.
    if (w && w->visible && !w->invisible) app.children.push_back(AccessibleNodeOf(t));
  }
  return app;
}

// Both callers pass only ids they found alive.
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
    const Rect client = DeviceClient(*top);
    const int edge = top->edge * scale_;
    // Example: scale 2, device client x 100 (the edge included), edge 2, child x 10 inside the
    // top-level gives 100 + 4 + 20 = 124.
    Point in_top = w->parent == top->id ? Point{0, 0} : OffsetInTop(w->parent);
    n.screen = {client.x + edge + (in_top.x + w->rect.x) * scale_,
                client.y + edge + (in_top.y + w->rect.y) * scale_, w->rect.w * scale_,
                w->rect.h * scale_};
  }
  bool showing = true;
  // A node is showing only if it and every window up to its top-level are visible and not
  // minimized.
  for (const Window* a = w; a; a = a->top_level ? nullptr : Find(a->parent))
    showing = showing && a->visible && !a->minimized;
  n.state.showing = showing;
  n.state.sensitive = AcceptsInput(id);
  n.state.focusable = w->tab_stop || w->top_level;
  n.state.focused = Focus() == id;
  for (WindowId c : w->children) {
    const Window* cw = Find(c);
    if (!cw || !cw->visible || !cw->handler) continue;
    AccessibleNode child = AccessibleNodeOf(c);
    // A child whose role is kNone is dropped, together with its whole subtree.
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
  // The first call only starts the publisher and returns; each later call syncs it.
  if (!accessibility_checked_) {
    // Once the first windows exist: an assistive technology finds them when it looks.
    accessibility_checked_ = true;
    if (backend_->HasAccessibilityBus()) accessibility_ = AccessibilityPublisher::Start(this);
    if (accessibility_) backend_->SetWaitSource(accessibility_.get());
    return;
  }
  if (accessibility_) accessibility_->Sync();
}

bool Platform::DoAccessibleAction(WindowId id, const std::string& action) {
  Window* w = Find(id);
  if (!w || !w->alive || !w->handler || !AcceptsInput(id)) return false;
  AccessibleDescription d = w->handler->Describe(*this, id);
  // Only actions the handler lists right now can be run.
  if (std::find(d.actions.begin(), d.actions.end(), action) == d.actions.end()) return false;
  // The depth count guards against the action destroying the window, as in Deliver.
  ++w->depth;
  bool done = w->handler->DoAccessibleAction(*this, id, action);
  if (--w->depth == 0 && !w->alive) Release(w);
  return done;
}

void Platform::StartSound(WindowId top, std::span<const uint8_t> data, bool repeat) {
  const Window* w = Find(top);
  // After the sound device has failed to open once, no further attempt is made.
  if (!w || !w->top_level || data.empty() || sound_failed_) return;
  std::string why;
  if (!sound_) sound_ = SoundPlayer::Open(&why);
  if (sound_ && sound_->Play(top, data, repeat, &why)) return;
  // No device: silent from here on, as another window's sound would fail the same way. Said
  // once, whatever the failure.
  if (!sound_) sound_failed_ = true;
  if (!sound_said_) std::fprintf(stderr, "lanshaji-gifts: no background sound: %s\n", why.c_str());
  sound_said_ = true;
}

void Platform::StopSound(WindowId top) {
  if (sound_) sound_->Stop(top);
}

bool Platform::SoundPlaying(WindowId top) const { return sound_ && sound_->Playing(top); }

// Erasing the entry frees the record, so w must not be used after this call.
void Platform::Release(Window* w) {
  if (w->backing) cairo_surface_destroy(w->backing);
  windows_.erase(w->id);
}

int32_t Platform::Deliver(WindowId id, const Message& m) {
  auto it = windows_.find(id);
  // Unknown or dead windows get 0 and no handler call.
  if (it == windows_.end() || !it->second->alive) return 0;
  Window* w = it->second.get();
  ++w->depth;
  int32_t result = w->handler->OnMessage(*this, m);
  // If the handler destroyed its own window, the record is freed here, once the outermost call has
  // returned.
  if (--w->depth == 0 && !w->alive) Release(w);
  return result;
}

// ---- queries ----

bool Platform::Exists(WindowId id) const { return Find(id) != nullptr; }
bool Platform::IsTopLevel(WindowId id) const {
  const Window* w = Find(id);
  return w && w->top_level;
}
bool Platform::IsVisible(WindowId id) const {
  const Window* w = Find(id);
  return w && w->visible;
}
bool Platform::IsEnabled(WindowId id) const {
  const Window* w = Find(id);
  return w && w->enabled;
}
bool Platform::IsMinimized(WindowId id) const {
  const Window* w = Find(id);
  return w && w->minimized;
}
WindowId Platform::Parent(WindowId id) const {
  const Window* w = Find(id);
  return w ? w->parent : kNoWindow;
}
WindowId Platform::Owner(WindowId id) const {
  const Window* w = Find(id);
  return w ? w->owner : kNoWindow;
}
WindowId Platform::TopLevelOf(WindowId id) const {
  const Window* w = Find(id);
  while (w && !w->top_level) w = Find(w->parent);
  return w ? w->id : kNoWindow;
}
int32_t Platform::ControlId(WindowId id) const {
  const Window* w = Find(id);
  return w ? w->control_id : 0;
}
bool Platform::IsTabStop(WindowId id) const {
  const Window* w = Find(id);
  return w && w->tab_stop;
}
WindowId Platform::ChildByControlId(WindowId parent, int32_t control_id) const {
  const Window* p = Find(parent);
  if (!p) return kNoWindow;
  // The first match in stacking order wins if control ids repeat.
  for (WindowId c : p->children)
    if (const Window* w = Find(c); w && w->control_id == control_id) return c;
  return kNoWindow;
}
std::vector<WindowId> Platform::Children(WindowId id) const {
  const Window* w = Find(id);
  return w ? w->children : std::vector<WindowId>{};
}
std::vector<WindowId> Platform::TopLevels() const { return top_levels_; }
Rect Platform::OuterRect(WindowId top) const {
  const Window* w = Find(top);
  // A child id gets an empty Rect here, just as ChildRect gives one for a top-level id.
  return w && w->top_level ? w->rect : Rect{};
}
Rect Platform::ClientRect(WindowId id) const {
  const Window* w = Find(id);
  return w ? w->client : Rect{};
}
Rect Platform::ChildRect(WindowId child) const {
  const Window* w = Find(child);
  return w && !w->top_level ? w->rect : Rect{};
}
const WindowStyle* Platform::Style(WindowId top) const {
  const Window* w = Find(top);
  return w && w->top_level ? &w->style : nullptr;
}
std::string Platform::Title(WindowId top) const {
  const Window* w = Find(top);
  return w ? w->title : std::string();
}

// ---- changes ----

bool Platform::Show(WindowId id, ShowMode mode) {
  Window* w = Find(id);
  // An invisible window may only be hidden.
  if (!w || (w->invisible && mode != ShowMode::kHide)) return false;
  if (!w->top_level) {
    bool visible = mode != ShowMode::kHide;
    if (w->visible == visible) return true;
    w->visible = visible;
    if (!visible) {
      WindowId top = TopLevelOf(id);
      // When the focused child is hidden, the focus moves to its top-level.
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
    if (capture_ != kNoWindow && TopLevelOf(capture_) == id) capture_ = kNoWindow;
    backend_->Show(id, mode);
    Deliver(id, {.type = MessageType::kShown, .window = id, .code = 0});
    return true;
  }
  bool was_visible = w->visible;
  w->visible = true;
  // kMinimized sets the flag; every other showing mode clears it.
  w->minimized = mode == ShowMode::kMinimized;
  // Activation comes before the first frame, so that the frame already shows the focus where
  // it will be: nothing changes on the screen once the window has appeared.
  if ((mode == ShowMode::kNormal || mode == ShowMode::kMaximized || mode == ShowMode::kRestore) &&
      w->enabled) {
    SetActive(id);
    // Activation runs handlers, which may destroy the window.
    if (!(w = Find(id))) return false;
  }
  if (!was_visible) {
    // The first frame is complete before the window appears.
    w->damage = w->client.Inset(-w->edge).Translated(w->edge, w->edge);
    UpdateWindow(id);
  }
  backend_->Show(id, mode);
  if (!Find(id)) return false;
  // kShown is sent only on the first showing, not on a change of mode.
  if (!was_visible) Deliver(id, {.type = MessageType::kShown, .window = id, .code = 1});
  return Exists(id);
}

bool Platform::Enable(WindowId id, bool enabled) {
  Window* w = Find(id);
  if (!w) return false;
  if (w->enabled == enabled) return true;
  w->enabled = enabled;
  if (!enabled && capture_ != kNoWindow) {
    // Capture is dropped if the captured window is id or lies inside it.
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

bool Platform::Move(WindowId id, Rect r) {
  Window* w = Find(id);
  if (!w) return false;
  Rect old = w->rect;
  if (old == r) return true;
  w->rect = r;
  if (w->top_level) {
    // A device origin the logical one cannot say (a centred window's) stays while it holds.
    if (old.x != r.x) w->device_origin.x = r.x * scale_;
    if (old.y != r.y) w->device_origin.y = r.y * scale_;
    Rect c = ClientRectFor(w->style, r);
    bool resized = c.w != w->client.w || c.h != w->client.h;
    w->client = {0, 0, c.w, c.h};
    // The backing store is recreated only when the client size changes, and it starts fully
    // damaged.
    if (resized && !w->invisible) ResizeBacking(w);
    backend_->Move(id, DeviceOuter(*w), DeviceClient(*w));
  } else {
    w->client = {0, 0, std::max(r.w, 0), std::max(r.h, 0)};
    // Both the old area and the new one are repainted in the parent.
    Invalidate(w->parent, old);
    Invalidate(w->parent, r);
  }
  if (old.x != r.x || old.y != r.y)
    Deliver(id, {.type = MessageType::kMoved, .window = id, .x = r.x, .y = r.y});
  // kResized is sent only if the kMoved handler left the window alive.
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
  // above must be a sibling of child.
  if (above != kNoWindow && std::find(list.begin(), list.end(), above) == list.end()) return false;
  std::erase(list, child);
  // kNoWindow puts the child at the top of the stack; otherwise it goes right after above, which
  // is just below it.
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
  // Activating the window that is already active sends no messages.
  if (active_ == top) return;
  if (active_ != kNoWindow) Deactivate(active_);
  Window* w = Find(top);
  if (!w) return;
  active_ = top;
  Deliver(top, {.type = MessageType::kActivated, .window = top});
  // The kActivated handler may have activated another window or destroyed this one.
  if (active_ != top || !(w = Find(top))) return;
  // The focus goes back where it was when the window was deactivated, else to the window.
  WindowId target = w->focus;
  // The stored focus may be gone, disabled, hidden or moved to another top-level; the top-level
  // itself is then used.
  if (!AcceptsInput(target) || !IsVisible(target) || TopLevelOf(target) != top) target = top;
  w->focus = target;
  Deliver(target, {.type = MessageType::kFocusGained, .window = target});
}

void Platform::Deactivate(WindowId top) {
  if (active_ != top) return;
  active_ = kNoWindow;
  if (const Window* w = Find(top); w && w->focus != kNoWindow)
    Deliver(w->focus, {.type = MessageType::kFocusLost, .window = w->focus});
  Deliver(top, {.type = MessageType::kDeactivated, .window = top});
}

bool Platform::SetFocus(WindowId id) {
  Window* w = Find(id);
  // A disabled window cannot take the focus. Visibility is not checked here.
  if (!w || !w->enabled) return false;
  WindowId top = TopLevelOf(id);
  Window* t = Find(top);
  if (!t) return false;
  if (t->focus == id) return true;
  WindowId old = t->focus;
  t->focus = id;
  // An inactive top-level only records the focus; SetActive delivers kFocusGained for it later.
  if (active_ == top) {
    if (old != kNoWindow) Deliver(old, {.type = MessageType::kFocusLost, .window = old});
    // The kFocusLost handler may have moved the focus or destroyed the top-level.
    if (Find(top) && Find(top)->focus == id)
      Deliver(id, {.type = MessageType::kFocusGained, .window = id});
  }
  return true;
}

WindowId Platform::FocusOf(WindowId top) const {
  const Window* t = Find(top);
  if (!t) return kNoWindow;
  // If the stored focus no longer exists, the top-level itself is reported.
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
  if (!IsTopLevel(top)) return false;
  // The spans are converted to device pixels before the backend sees them.
  for (Rect& r : spans) r = ToDevice(r);
  backend_->SetShape(top, spans);
  return true;
}

bool Platform::SetTitle(WindowId top, std::string title) {
  Window* w = Find(top);
  if (!w || !w->top_level) return false;
  w->title = title;
  backend_->SetTitle(top, title);
  return true;
}

bool Platform::SetIcons(WindowId top, std::shared_ptr<const Icons> icons) {
  Window* w = Find(top);
  if (!w || !w->top_level) return false;
  w->icons = icons;
  backend_->SetIcons(top, std::move(icons));
  return true;
}

bool Platform::BeginMoveDrag(WindowId top, Point p) {
  if (!IsTopLevel(top) || !AcceptsInput(top)) return false;
  // Capture is dropped because the backend runs the drag itself.
  capture_ = kNoWindow;
  backend_->BeginMoveDrag(top, {p.x * scale_, p.y * scale_});
  return true;
}

// ---- painting ----

void Platform::ResizeBacking(Window* w) {
  if (w->backing) cairo_surface_destroy(w->backing);
  // The store is at least 1 by 1 logical pixel and is allocated in device pixels. The damage set
  // here is in logical units.
  int width = std::max(w->client.w + 2 * w->edge, 1),
      height = std::max(w->client.h + 2 * w->edge, 1);
  w->backing = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale_, height * scale_);
  w->damage = {0, 0, width, height};
}

Point Platform::OffsetInTop(WindowId id) const {
  Point p;
  const Window* w = Find(id);
  // The offsets of id and its ancestors below the top-level are summed; a top-level itself gives
  // (0, 0).
  while (w && !w->top_level) {
    p.x += w->rect.x;
    p.y += w->rect.y;
    w = Find(w->parent);
  }
  return p;
}

void Platform::Invalidate(WindowId id) {
  if (const Window* w = Find(id)) Invalidate(id, w->client);
}

void Platform::Invalidate(WindowId id, Rect r) {
  WindowId top = TopLevelOf(id);
  Window* t = Find(top);
  // Windows without a backing store, and the windows inside them, collect no damage.
  if (!t || !t->backing) return;
  Point o = OffsetInTop(id);
  // Backing coordinates start outside the client edge. Example: edge 2, and a child at (10, 10)
  // invalidating (0, 0, 5, 5), gives (12, 12, 5, 5).
  Rect in_backing = r.Translated(o.x + t->edge, o.y + t->edge);
  t->damage = t->damage.Union(in_backing);
}

void Platform::PaintTree(WindowId id, cairo_surface_t* surface, Point origin, Rect clip) {
  // Children are painted after their parent, bottom of the stacking order first, each clipped
  // to its rectangle: what lies on top is painted last.
  Window* w = Find(id);
  if (!w) return;
  {
    // clip is in surface coordinates. It is moved into the window's client coordinates and limited
    // to its client area.
    Canvas canvas(surface, origin, clip.Translated(-origin.x, -origin.y).Intersect(w->client),
                  scale_);
    ++w->depth;
    w->handler->Paint(*this, id, canvas);
    // A window destroyed during its own Paint is freed here, and its children are not painted.
    if (--w->depth == 0 && !w->alive) {
      Release(w);
      return;
    }
  }
  std::vector<WindowId> children = w->children;
  // The list is top first, so walking it in reverse paints the bottom first.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const Window* c = Find(*it);
    if (!c || !c->visible) continue;
    // A child's clip is cut to its parent's clip, so it never paints outside the area its parent
    // may paint.
    Rect r = c->rect.Translated(origin.x, origin.y).Intersect(clip);
    if (r.Empty()) continue;
    PaintTree(*it, surface, {origin.x + c->rect.x, origin.y + c->rect.y}, r);
  }
}

void Platform::UpdateWindow(WindowId top) {
  Window* t = Find(top);
  if (!t || !t->top_level || !t->backing) return;
  Rect all = t->client.Inset(-t->edge).Translated(t->edge, t->edge);
  Rect damage = t->damage.Intersect(all);
  // Damage is cleared before painting, so invalidations made by Paint handlers collect for the
  // next pass.
  t->damage = {};
  if (damage.Empty()) return;
  if (t->edge) {
    Canvas edge(t->backing, {0, 0}, damage, scale_);
    edge.DrawEdge(all, Edge::kSunken);
  }
  Rect client_clip = damage.Intersect(all.Inset(t->edge));
  if (!client_clip.Empty()) {
    cairo_surface_t* surface = t->backing;
    // The extra reference keeps the surface alive if painting destroys the window, since Release
    // destroys the backing store.
    cairo_surface_reference(surface);
    PaintTree(top, surface, {t->edge, t->edge}, client_clip);
    cairo_surface_flush(surface);
    // Find is checked before t is read, because t may have been freed during painting.
    if (Find(top) && t->visible) backend_->Present(top, surface, ToDevice(damage));
    cairo_surface_destroy(surface);
  }
}

void Platform::PaintPending() {
  std::vector<WindowId> tops = top_levels_;
  // The list is copied because painting can create or destroy top-level windows.
  for (WindowId id : tops)
    if (const Window* w = Find(id); w && w->visible && !w->damage.Empty()) UpdateWindow(id);
}

std::optional<Image> Platform::CaptureClient(WindowId top) {
  Window* t = Find(top);
  if (!t || !t->backing) return std::nullopt;
  UpdateWindow(top);
  cairo_surface_flush(t->backing);
  // The image leaves out the client edge and is in device pixels, copied as cairo's ARGB32 words.
  Image image(t->client.w * scale_, t->client.h * scale_);
  const unsigned char* data = cairo_image_surface_get_data(t->backing);
  int stride = cairo_image_surface_get_stride(t->backing);
  const int edge = t->edge * scale_;
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y + edge) * size_t(stride));
    for (int x = 0; x < image.width; ++x) image.At(x, y) = row[x + edge];
  }
  return image;
}

bool Platform::WritePng(WindowId top, const std::string& path) {
  Window* t = Find(top);
  if (!t || !t->backing) return false;
  UpdateWindow(top);
  return cairo_surface_write_to_png(t->backing, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// ---- messages ----

int32_t Platform::Send(const Message& m) { return Deliver(m.window, m); }

// Post only queues the message; Send runs the handler at once and returns its result.
void Platform::Post(const Message& m) { queue_.push_back(m); }

void Platform::PostQuit(int32_t code) {
  quit_pending_ = true;
  quit_code_ = code;
}

// Queued messages come first, then a pending quit, then painting and waiting. The result is false
// only for a quit.
bool Platform::GetMessage(Message* m) {
  for (;;) {
    if (!queue_.empty()) {
      *m = queue_.front();
      queue_.pop_front();
      return true;
    }
    if (quit_pending_) {
      quit_pending_ = false;
      *m = {.type = MessageType::kQuit, .code = quit_code_};
      return false;
    }
    PaintPending();
    // Painting runs handlers that may post or quit, so the queue is checked again before blocking.
    if (!queue_.empty() || quit_pending_) continue;
    PublishAccessibleTree();
    // If the backend cannot wait, the loop ends as a quit with code 1.
    if (!backend_->WaitEvents()) {
      *m = {.type = MessageType::kQuit, .code = 1};
      return false;
    }
  }
}

bool Platform::AcceptsInput(WindowId id) const {
  // A window takes input only while it and every window it lies in are enabled.
  const Window* w = Find(id);
  if (!w) return false;
  // The walk stops at the top-level window; owners are not checked.
  for (; w; w = w->top_level ? nullptr : Find(w->parent))
    if (!w->enabled) return false;
  return true;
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
      if (!AcceptsInput(m.window)) return;
      // The key hook sees each key-down first and can swallow it.
      if (m.type == MessageType::kKeyDown && key_hook_ && key_hook_(m)) return;
      Deliver(m.window, m);
      return;
    case MessageType::kRequest: {
      if (!Exists(m.window)) return;  // a request for nobody is not answered
      int32_t answer = Deliver(m.window, m);
      // m.x carries the backend's token from OnRequest, answered with the handler's result.
      backend_->AnswerRequest(uint32_t(m.x), answer);
      return;
    }
    case MessageType::kAccessibleAction: {
      // Asked for by an assistive technology: run now, from the loop, as a click would be.
      Window* w = Find(m.window);
      if (!w || !w->alive || !w->handler) return;
      AccessibleDescription d = w->handler->Describe(*this, m.window);
      // m.code indexes the current action list; an index out of range is ignored.
      if (m.code >= 0 && size_t(m.code) < d.actions.size())
        DoAccessibleAction(m.window, d.actions[size_t(m.code)]);
      return;
    }
    default:
      Deliver(m.window, m);
  }
}

// ---- input routing (BackendSink) ----

WindowId Platform::HitTest(WindowId top, Point p, Point* local) const {
  // p is in the top-level's client coordinates. local is written only on a hit.
  const Window* w = Find(top);
  if (!w || !w->client.Contains(p)) return kNoWindow;
  WindowId hit = top;
  Point at = p;
  for (bool descended = true; descended;) {
    descended = false;
    for (WindowId c : w->children) {
      const Window* cw = Find(c);
      // The first visible child containing the point, in stacking order, is entered, and the
      // search repeats inside it.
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
  // The nearest window from under upward that has a cursor set supplies it. With none found, or no
  // window under the pointer, the default CursorSpec is used.
  for (const Window* w = Find(under); w; w = w->top_level ? nullptr : Find(w->parent))
    if (w->cursor.stock != 0 || w->cursor.image) {
      cursor = w->cursor;
      break;
    }
  // The backend is told only when the cursor changes.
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
  // Capture applies only within its own top-level. Coordinates are then relative to the captured
  // window, even outside it.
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
  // Input is queued, and DispatchMessage checks AcceptsInput again when it arrives.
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
  // The cursor follows the window under the pointer even while another window holds the capture.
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
  // The wheel goes to the focused window, with the position in the top-level's client coordinates.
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
  // Key combinations with Ctrl or Alt produce no character.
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
  // A report of the same device origin changes nothing.
  if (!t || !t->top_level || t->device_origin == device_origin) return;
  t->device_origin = device_origin;
  const Point origin = ToLogical(device_origin);
  // A device move within the same logical pixel updates device_origin but sends no kMoved.
  if (t->rect.x == origin.x && t->rect.y == origin.y) return;
  t->rect.x = origin.x;
  t->rect.y = origin.y;
  queue_.push_back({.type = MessageType::kMoved, .window = top, .x = origin.x, .y = origin.y});
}

void Platform::OnMinimized(WindowId top, bool minimized) {
  Window* t = Find(top);
  if (!t || !t->top_level) return;
  t->minimized = minimized;
  // Minimizing the active window deactivates it, which sends focus-lost and kDeactivated.
  if (minimized && active_ == top) Deactivate(top);
}

void Platform::OnExposed(WindowId top, Rect r) {
  Window* t = Find(top);
  if (!t || !t->backing) return;
  // The backing store is already complete: exposing only presents it again.
  backend_->Present(top, t->backing, r);
}

void Platform::OnDestroyedOutside(WindowId top) {
  // surface_gone is true here, so DestroyTree does not ask the backend to destroy the surface
  // again.
  if (IsTopLevel(top)) DestroyTree(top, true);
}

bool Platform::OnRequest(WindowId top, int32_t control_id, int32_t a, int32_t b, uint32_t token) {
  if (!IsTopLevel(top)) return false;
  // control_id 0 targets the top-level itself; otherwise only its direct children are searched.
  WindowId target = control_id == 0 ? top : ChildByControlId(top, control_id);
  if (target == kNoWindow) return false;
  queue_.push_back(
      {.type = MessageType::kRequest, .window = target, .x = int32_t(token), .arg0 = a, .arg1 = b});
  return true;
}

}  // namespace platform
